package dev.zentavo.testcluster.es8;

import java.io.IOException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Collections;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

import org.elasticsearch.Version;
import org.elasticsearch.common.logging.LogConfigurator;
import org.elasticsearch.common.settings.Settings;
import org.elasticsearch.env.Environment;
import org.elasticsearch.node.InternalSettingsPreparer;
import org.elasticsearch.node.Node;

/**
 * Runs one single-node Elasticsearch 8 cluster inside this JVM, bound to 127.0.0.1.
 *
 * <pre>
 * LocalElasticsearch8 --cluster NAME --dir STATE_DIR --node NAME:HTTP_PORT:TRANSPORT_PORT --netty4 JAR_DIR
 * </pre>
 *
 * Since 8.x the node takes no plugin classes from the class path: it loads its HTTP/transport
 * module from HOME/modules, as a distribution lays it out. The launcher links the module's jars
 * there from JAR_DIR and writes its descriptor; those jars must not be on the class path too (the
 * node refuses classes found twice). The descriptor names no Java module, so a plain class loader
 * below the class path loads it. No commercial (x-pack) module is present: security is off.
 * Stays up until SIGTERM or SIGINT, then closes the node cleanly.
 */
public final class LocalElasticsearch8 {

    static final String NETTY4_MODULE = "transport-netty4";

    /** Lays out HOME/modules/transport-netty4 from the module's jar folder. */
    static void installNetty4Module(Path home, Path jarDir) throws IOException {
        Path module = home.resolve("modules").resolve(NETTY4_MODULE);
        Files.createDirectories(module);
        int jars = 0;
        try (DirectoryStream<Path> stream = Files.newDirectoryStream(jarDir, "*.jar")) {
            for (Path jar : stream) {
                Files.createSymbolicLink(module.resolve(jar.getFileName()), jar.toAbsolutePath());
                jars++;
            }
        }
        if (jars == 0) {
            throw new IOException("no jars in " + jarDir);
        }
        String version = Version.CURRENT.toString();
        Files.writeString(module.resolve("plugin-descriptor.properties"), String.join("\n",
            "description=Netty 4 based transport implementation",
            "version=" + version,
            "name=" + NETTY4_MODULE,
            "java.version=17",
            "elasticsearch.version=" + version,
            "classname=org.elasticsearch.transport.netty4.Netty4Plugin",
            ""));
    }

    public static void main(String[] args) throws Exception {
        String cluster = null;
        Path dir = null;
        Path netty4 = null;
        String nodeSpec = null;
        for (int i = 0; i + 1 < args.length; i += 2) {
            switch (args[i]) {
                case "--cluster" -> cluster = args[i + 1];
                case "--dir" -> dir = Path.of(args[i + 1]).toAbsolutePath();
                case "--node" -> nodeSpec = args[i + 1];
                case "--netty4" -> netty4 = Path.of(args[i + 1]).toAbsolutePath();
                default -> throw new IllegalArgumentException("unknown argument " + args[i]);
            }
        }
        String[] parts = nodeSpec == null ? new String[0] : nodeSpec.split(":");
        if (cluster == null || dir == null || netty4 == null || parts.length != 3 || !parts[0].matches("[A-Za-z0-9_-]+")) {
            System.err.println("usage: LocalElasticsearch8 --cluster NAME --dir DIR --node NAME:HTTP:TRANSPORT --netty4 JAR_DIR");
            System.exit(2);
        }
        String name = parts[0];
        Path home = dir.resolve(name);
        Files.createDirectories(home.resolve("config"));
        installNetty4Module(home, netty4);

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
        Node node = new Node(env);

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
        }, "local-elasticsearch8-shutdown"));
        node.start();
        System.out.println("node " + name + " started, http on 127.0.0.1:" + parts[1]);
        stopped.await();
    }
}
