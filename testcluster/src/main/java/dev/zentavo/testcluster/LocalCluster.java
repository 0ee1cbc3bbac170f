package dev.zentavo.testcluster;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collection;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.stream.Collectors;

import org.opensearch.analysis.common.CommonAnalysisPlugin;
import org.opensearch.common.logging.LogConfigurator;
import org.opensearch.common.settings.Settings;
import org.opensearch.env.Environment;
import org.opensearch.node.InternalSettingsPreparer;
import org.opensearch.node.Node;
import org.opensearch.painless.PainlessPlugin;
import org.opensearch.plugins.Plugin;
import org.opensearch.transport.Netty4Plugin;

/**
 * Runs one or more OpenSearch nodes of one cluster inside this JVM, bound to 127.0.0.1.
 *
 * <pre>
 * LocalCluster --cluster NAME --dir STATE_DIR --node NAME:HTTP_PORT:TRANSPORT_PORT [--node ...]
 * </pre>
 *
 * One node forms a single-node cluster; several nodes discover each other through their transport
 * ports. Each node keeps its data and logs under STATE_DIR/NAME. The JVM stays up until it gets
 * SIGTERM or SIGINT, then closes every node cleanly.
 */
public final class LocalCluster {

    /** Node with the transport, analysis and scripting modules loaded from the class path. */
    static final class ClasspathNode extends Node {
        ClasspathNode(Environment environment, Collection<Class<? extends Plugin>> plugins) {
            super(environment, plugins, true);
        }
    }

    record NodeSpec(String name, int httpPort, int transportPort) {
        static NodeSpec parse(String text) {
            String[] parts = text.split(":");
            if (parts.length != 3 || !parts[0].matches("[A-Za-z0-9_-]+")) {
                throw new IllegalArgumentException("node must be NAME:HTTP_PORT:TRANSPORT_PORT, got " + text);
            }
            return new NodeSpec(parts[0], Integer.parseInt(parts[1]), Integer.parseInt(parts[2]));
        }
    }

    static Settings nodeSettings(String cluster, Path dir, NodeSpec node, List<NodeSpec> all) {
        Path home = dir.resolve(node.name());
        Settings.Builder b = Settings.builder()
            .put("cluster.name", cluster)
            .put("node.name", node.name())
            .put("path.home", home.toString())
            .put("path.data", home.resolve("data").toString())
            .put("path.logs", home.resolve("logs").toString())
            .put("network.host", "127.0.0.1")
            .put("http.port", node.httpPort())
            .put("transport.port", node.transportPort())
            .put("http.type", Netty4Plugin.NETTY_HTTP_TRANSPORT_NAME)
            .put("transport.type", Netty4Plugin.NETTY_TRANSPORT_NAME)
            // The machines these run on have little disk headroom and no swap to protect.
            .put("cluster.routing.allocation.disk.threshold_enabled", false)
            .put("bootstrap.memory_lock", false)
            .put("node.processors", 1)
            .put("thread_pool.search.size", 2)
            .put("thread_pool.write.size", 1)
            .put("indices.breaker.total.use_real_memory", false);
        if (all.size() == 1) {
            b.put("discovery.type", "single-node");
        } else {
            b.putList("discovery.seed_hosts",
                all.stream().map(n -> "127.0.0.1:" + n.transportPort()).collect(Collectors.toList()));
            b.putList("cluster.initial_cluster_manager_nodes",
                all.stream().map(NodeSpec::name).collect(Collectors.toList()));
            // The nodes start one after the other in this JVM: do not let the first one wait
            // for an elected cluster manager before the others exist.
            b.put("discovery.initial_state_timeout", "0s");
        }
        return b.build();
    }

    public static void main(String[] args) throws Exception {
        String cluster = null;
        Path dir = null;
        List<NodeSpec> specs = new ArrayList<>();
        for (int i = 0; i < args.length; i++) {
            String value = i + 1 < args.length ? args[i + 1] : null;
            switch (args[i]) {
                case "--cluster" -> { cluster = value; i++; }
                case "--dir" -> { dir = value == null ? null : Path.of(value).toAbsolutePath(); i++; }
                case "--node" -> { specs.add(NodeSpec.parse(value)); i++; }
                default -> throw new IllegalArgumentException("unknown argument " + args[i]);
            }
        }
        if (cluster == null || dir == null || specs.isEmpty()) {
            System.err.println("usage: LocalCluster --cluster NAME --dir DIR --node NAME:HTTP:TRANSPORT [--node ...]");
            System.exit(2);
        }

        System.setProperty("opensearch.set.netty.runtime.available.processors", "false");
        // Our own shutdown hook closes the nodes; logging must outlive it.
        System.setProperty("log4j.shutdownHookEnabled", "false");
        LogConfigurator.registerErrorListener();
        LogConfigurator.configureWithoutConfig(Settings.builder().put("logger.level", "INFO").build());

        List<Class<? extends Plugin>> plugins = List.of(Netty4Plugin.class, CommonAnalysisPlugin.class, PainlessPlugin.class);
        List<Node> nodes = new ArrayList<>();
        CountDownLatch stopped = new CountDownLatch(1);
        Runtime.getRuntime().addShutdownHook(new Thread(() -> {
            closeAll(nodes);
            System.out.println("all nodes closed");
            stopped.countDown();
        }, "local-cluster-shutdown"));

        for (NodeSpec spec : specs) {
            Settings settings = nodeSettings(cluster, dir, spec, specs);
            Files.createDirectories(dir.resolve(spec.name()).resolve("config"));
            Environment env = InternalSettingsPreparer.prepareEnvironment(
                settings, Collections.emptyMap(), dir.resolve(spec.name()).resolve("config"), spec::name);
            Node node = new ClasspathNode(env, plugins);
            synchronized (nodes) {
                nodes.add(node);
            }
            node.start();
            System.out.println("node " + spec.name() + " started, http on 127.0.0.1:" + spec.httpPort());
        }
        stopped.await();
    }

    private static void closeAll(List<Node> nodes) {
        List<Node> copy;
        synchronized (nodes) {
            copy = new ArrayList<>(nodes);
        }
        Collections.reverse(copy);
        for (Node node : copy) {
            try {
                node.close();
                node.awaitClose(20, TimeUnit.SECONDS);
            } catch (Exception e) {
                System.err.println("closing node failed: " + e);
            }
        }
    }
}
