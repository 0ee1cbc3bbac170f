package dev.zentavo.testcluster.os3;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

import org.opensearch.Version;
import org.opensearch.analysis.common.CommonAnalysisModulePlugin;
import org.opensearch.common.logging.LogConfigurator;
import org.opensearch.common.settings.Settings;
import org.opensearch.env.Environment;
import org.opensearch.node.InternalSettingsPreparer;
import org.opensearch.node.Node;
import org.opensearch.painless.PainlessModulePlugin;
import org.opensearch.plugins.Plugin;
import org.opensearch.plugins.PluginInfo;
import org.opensearch.transport.Netty4ModulePlugin;

/**
 * Runs one single-node OpenSearch 3 cluster inside this JVM, bound to 127.0.0.1.
 *
 * <pre>
 * LocalOpenSearch3 --cluster NAME --dir STATE_DIR --node NAME:HTTP_PORT:TRANSPORT_PORT
 * </pre>
 *
 * The 3.x node takes its class-path plugins as descriptors rather than classes; otherwise this
 * matches the 2.x launcher. Stays up until SIGTERM or SIGINT, then closes the node cleanly.
 */
public final class LocalOpenSearch3 {

    static final class ClasspathNode extends Node {
        ClasspathNode(Environment environment, List<PluginInfo> plugins) {
            super(environment, plugins, true);
        }
    }

    /** A descriptor for a plugin whose classes are already on the class path. */
    static PluginInfo classpathPlugin(Class<? extends Plugin> type) {
        return new PluginInfo(type.getName(), "class-path plugin", "NA", Version.CURRENT, "21",
            type.getName(), Collections.emptyList(), false);
    }

    public static void main(String[] args) throws Exception {
        String cluster = null;
        Path dir = null;
        String nodeSpec = null;
        for (int i = 0; i + 1 < args.length; i += 2) {
            switch (args[i]) {
                case "--cluster" -> cluster = args[i + 1];
                case "--dir" -> dir = Path.of(args[i + 1]).toAbsolutePath();
                case "--node" -> nodeSpec = args[i + 1];
                default -> throw new IllegalArgumentException("unknown argument " + args[i]);
            }
        }
        String[] parts = nodeSpec == null ? new String[0] : nodeSpec.split(":");
        if (cluster == null || dir == null || parts.length != 3 || !parts[0].matches("[A-Za-z0-9_-]+")) {
            System.err.println("usage: LocalOpenSearch3 --cluster NAME --dir DIR --node NAME:HTTP:TRANSPORT");
            System.exit(2);
        }
        String name = parts[0];
        Path home = dir.resolve(name);
        Files.createDirectories(home.resolve("config"));

        System.setProperty("opensearch.set.netty.runtime.available.processors", "false");
        System.setProperty("log4j.shutdownHookEnabled", "false");
        LogConfigurator.registerErrorListener();
        LogConfigurator.configureWithoutConfig(Settings.builder().put("logger.level", "INFO").build());

        Settings settings = Settings.builder()
            .put("cluster.name", cluster)
            .put("node.name", name)
            .put("path.home", home.toString())
            .put("path.data", home.resolve("data").toString())
            .put("path.logs", home.resolve("logs").toString())
            .put("network.host", "127.0.0.1")
            .put("http.port", Integer.parseInt(parts[1]))
            .put("transport.port", Integer.parseInt(parts[2]))
            .put("http.type", Netty4ModulePlugin.NETTY_HTTP_TRANSPORT_NAME)
            .put("transport.type", Netty4ModulePlugin.NETTY_TRANSPORT_NAME)
            .put("discovery.type", "single-node")
            // The machines these run on have little disk headroom and no swap to protect.
            .put("cluster.routing.allocation.disk.threshold_enabled", false)
            .put("bootstrap.memory_lock", false)
            .put("node.processors", 1)
            .put("thread_pool.search.size", 2)
            .put("thread_pool.write.size", 1)
            .put("indices.breaker.total.use_real_memory", false)
            .build();
        Environment env = InternalSettingsPreparer.prepareEnvironment(
            settings, Collections.emptyMap(), home.resolve("config"), () -> name);
        List<PluginInfo> plugins = List.of(
            classpathPlugin(Netty4ModulePlugin.class), classpathPlugin(CommonAnalysisModulePlugin.class), classpathPlugin(PainlessModulePlugin.class));
        Node node = new ClasspathNode(env, plugins);

        CountDownLatch stopped = new CountDownLatch(1);
        Runtime.getRuntime().addShutdownHook(new Thread(() -> {
            try {
                node.close();
                node.awaitClose(20, TimeUnit.SECONDS);
                System.out.println("node closed");
            } catch (Exception e) {
                System.err.println("closing node failed: " + e);
            }
            stopped.countDown();
        }, "local-opensearch3-shutdown"));
        node.start();
        System.out.println("node " + name + " started, http on 127.0.0.1:" + parts[1]);
        stopped.await();
    }
}
