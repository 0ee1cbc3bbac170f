package dev.zentavo.testcluster.es9;

import java.io.IOException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Collections;
import java.util.Map;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

import org.elasticsearch.Build;
import org.elasticsearch.common.logging.LogConfigurator;
import org.elasticsearch.common.settings.Settings;
import org.elasticsearch.env.Environment;
import org.elasticsearch.node.InternalSettingsPreparer;
import org.elasticsearch.node.Node;
import org.elasticsearch.plugins.PluginsLoader;

/**
 * Runs one single-node Elasticsearch 9 cluster inside this JVM, bound to 127.0.0.1.
 *
 * <pre>
 * LocalElasticsearch9 --cluster NAME --dir STATE_DIR --node NAME:HTTP_PORT:TRANSPORT_PORT --modules MODULES_DIR
 * </pre>
 *
 * The node loads its modules from HOME/modules, as a distribution lays them out. MODULES_DIR holds
 * one jar folder per module the build produced: transport-netty4 (HTTP and transport) and
 * root-endpoint (GET / and HEAD /, whose own module is not published). The launcher links their
 * jars into HOME/modules and writes each descriptor; those jars must not be on the class path too
 * (the node refuses classes found twice). The descriptors name no Java module, so plain class
 * loaders below the class path load them. No commercial (x-pack) module is present: security is off.
 * Stays up until SIGTERM or SIGINT, then closes the node cleanly.
 */
public final class LocalElasticsearch9 {

    /** A module of the node: its folder name, description and plugin class. */
    record Module(String name, String description, String classname) {}

    static final Module[] MODULES = {
        new Module("transport-netty4", "Netty 4 based transport implementation",
            "org.elasticsearch.transport.netty4.Netty4Plugin"),
        new Module("root-endpoint", "The root endpoint (GET / and HEAD /) of the local test node",
            "dev.zentavo.testcluster.es9.root.RootEndpointPlugin"),
    };

    /** Lays out HOME/modules/NAME from the module's jar folder and writes its descriptor. */
    static void installModule(Path home, Path jarDir, Module module) throws IOException {
        Path target = home.resolve("modules").resolve(module.name());
        Files.createDirectories(target);
        int jars = 0;
        try (DirectoryStream<Path> stream = Files.newDirectoryStream(jarDir, "*.jar")) {
            for (Path jar : stream) {
                Files.createSymbolicLink(target.resolve(jar.getFileName()), jar.toAbsolutePath());
                jars++;
            }
        }
        if (jars == 0) {
            throw new IOException("no jars in " + jarDir);
        }
        String version = Build.current().version();
        Files.writeString(target.resolve("plugin-descriptor.properties"), String.join("\n",
            "description=" + module.description(),
            "version=" + version,
            "name=" + module.name(),
            "java.version=21",
            "elasticsearch.version=" + version,
            "classname=" + module.classname(),
            ""));
    }

    public static void main(String[] args) throws Exception {
        String cluster = null;
        Path dir = null;
        Path modules = null;
        String nodeSpec = null;
        for (int i = 0; i + 1 < args.length; i += 2) {
            switch (args[i]) {
                case "--cluster" -> cluster = args[i + 1];
                case "--dir" -> dir = Path.of(args[i + 1]).toAbsolutePath();
                case "--node" -> nodeSpec = args[i + 1];
                case "--modules" -> modules = Path.of(args[i + 1]).toAbsolutePath();
                default -> throw new IllegalArgumentException("unknown argument " + args[i]);
            }
        }
        String[] parts = nodeSpec == null ? new String[0] : nodeSpec.split(":");
        if (cluster == null || dir == null || modules == null || parts.length != 3 || !parts[0].matches("[A-Za-z0-9_-]+")) {
            System.err.println("usage: LocalElasticsearch9 --cluster NAME --dir DIR --node NAME:HTTP:TRANSPORT --modules MODULES_DIR");
            System.exit(2);
        }
        String name = parts[0];
        Path home = dir.resolve(name);
        Files.createDirectories(home.resolve("config"));
        Files.createDirectories(home.resolve("plugins"));
        for (Module module : MODULES) {
            installModule(home, modules.resolve(module.name()), module);
        }

        System.setProperty("es.set.netty.runtime.available.processors", "false");
        System.setProperty("log4j.shutdownHookEnabled", "false");
        LogConfigurator.registerErrorListener();
        LogConfigurator.configureESLogging();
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
            .put("discovery.type", "single-node")
            .put("cluster.routing.allocation.disk.threshold_enabled", false)
            .put("node.processors", 1)
            .put("indices.breaker.total.use_real_memory", false)
            .build();
        Environment env = InternalSettingsPreparer.prepareEnvironment(
            settings, Collections.emptyMap(), home.resolve("config"), () -> name);
        // What the distribution's bootstrap does before it makes the node (not stateless, no
        // plugin with native access), less what needs the server as a named Java module (its
        // qualified exports) and the entitlement checks of a full start.
        PluginsLoader plugins = PluginsLoader.createPluginsLoader(
            PluginsLoader.loadModulesBundles(env.modulesDir(), false),
            PluginsLoader.loadPluginsBundles(env.pluginsDir(), false),
            Map.of(),
            false);
        Node node = new Node(env, plugins);

        CountDownLatch stopped = new CountDownLatch(1);
        Runtime.getRuntime().addShutdownHook(new Thread(() -> {
            try {
                node.prepareForClose();
                node.close();
                node.awaitClose(20, TimeUnit.SECONDS);
                System.out.println("node closed");
            } catch (Exception e) {
                System.err.println("closing node failed: " + e);
            }
            stopped.countDown();
        }, "local-elasticsearch9-shutdown"));
        node.start();
        System.out.println("node " + name + " started, http on 127.0.0.1:" + parts[1]);
        stopped.await();
    }
}
