package dev.zentavo.testcluster.es;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

import org.elasticsearch.common.logging.LogConfigurator;
import org.elasticsearch.common.settings.Settings;
import org.elasticsearch.env.Environment;
import org.elasticsearch.node.InternalSettingsPreparer;
import org.elasticsearch.node.Node;
import org.elasticsearch.plugins.Plugin;
import org.elasticsearch.transport.Netty4Plugin;

/**
 * Runs one single-node Elasticsearch cluster inside this JVM, bound to 127.0.0.1.
 *
 * <pre>
 * LocalElasticsearch --cluster NAME --dir STATE_DIR --node NAME:HTTP_PORT:TRANSPORT_PORT
 * </pre>
 *
 * Stays up until SIGTERM or SIGINT, then closes the node cleanly.
 */
public final class LocalElasticsearch {

    static final class ClasspathNode extends Node {
        ClasspathNode(Environment environment, List<Class<? extends Plugin>> plugins) {
            super(environment, plugins, true);
        }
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
            System.err.println("usage: LocalElasticsearch --cluster NAME --dir DIR --node NAME:HTTP:TRANSPORT");
            System.exit(2);
        }
        String name = parts[0];
        Path home = dir.resolve(name);
        Files.createDirectories(home.resolve("config"));

        System.setProperty("es.set.netty.runtime.available.processors", "false");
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
            .put("http.type", Netty4Plugin.NETTY_HTTP_TRANSPORT_NAME)
            .put("transport.type", Netty4Plugin.NETTY_TRANSPORT_NAME)
            .put("discovery.type", "single-node")
            .put("cluster.routing.allocation.disk.threshold_enabled", false)
            .put("node.processors", 1)
            .put("indices.breaker.total.use_real_memory", false)
            .build();
        Environment env = InternalSettingsPreparer.prepareEnvironment(
            settings, Collections.emptyMap(), home.resolve("config"), () -> name);
        Node node = new ClasspathNode(env, List.of(Netty4Plugin.class));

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
        }, "local-elasticsearch-shutdown"));
        node.start();
        System.out.println("node " + name + " started, http on 127.0.0.1:" + parts[1]);
        stopped.await();
    }
}
