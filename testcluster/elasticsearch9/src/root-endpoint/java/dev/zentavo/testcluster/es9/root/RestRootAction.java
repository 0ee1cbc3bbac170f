package dev.zentavo.testcluster.es9.root;

import java.io.IOException;
import java.util.List;

import org.elasticsearch.Build;
import org.elasticsearch.client.internal.node.NodeClient;
import org.elasticsearch.cluster.ClusterState;
import org.elasticsearch.cluster.service.ClusterService;
import org.elasticsearch.common.bytes.BytesArray;
import org.elasticsearch.index.IndexVersion;
import org.elasticsearch.rest.BaseRestHandler;
import org.elasticsearch.rest.RestRequest;
import org.elasticsearch.rest.RestResponse;
import org.elasticsearch.rest.RestStatus;
import org.elasticsearch.xcontent.XContentBuilder;

/**
 * GET / and HEAD /: the node's name, its cluster's name and uuid, and the build it runs, in the
 * shape of the documented root document. Every value is read from the running node. Pretty-printed
 * unless the request says otherwise, as the root is; HEAD answers 200 with the same content type and
 * no body.
 */
public final class RestRootAction extends BaseRestHandler {

    static final String TAGLINE = "You Know, for Search";

    private final ClusterService clusterService;

    RestRootAction(ClusterService clusterService) {
        this.clusterService = clusterService;
    }

    @Override
    public String getName() {
        return "local_test_node_root_action";
    }

    @Override
    public List<Route> routes() {
        return List.of(new Route(RestRequest.Method.GET, "/"), new Route(RestRequest.Method.HEAD, "/"));
    }

    @Override
    protected RestChannelConsumer prepareRequest(RestRequest request, NodeClient client) {
        return channel -> {
            XContentBuilder builder = channel.newBuilder();
            if (request.hasParam("pretty") == false) {
                builder.prettyPrint().lfAtEnd();
            }
            writeRootDocument(builder, clusterService.state(), clusterService.localNode().getName());
            if (request.method() == RestRequest.Method.HEAD) {
                channel.sendResponse(new RestResponse(RestStatus.OK, builder.getResponseContentTypeString(), BytesArray.EMPTY));
            } else {
                channel.sendResponse(new RestResponse(RestStatus.OK, builder));
            }
        };
    }

    static void writeRootDocument(XContentBuilder builder, ClusterState state, String nodeName) throws IOException {
        Build build = Build.current();
        builder.startObject();
        builder.field("name", nodeName);
        builder.field("cluster_name", state.getClusterName().value());
        builder.field("cluster_uuid", state.metadata().clusterUUID());
        builder.startObject("version")
            .field("number", build.qualifiedVersion())
            .field("build_flavor", build.flavor())
            .field("build_type", build.type().displayName())
            .field("build_hash", build.hash())
            .field("build_date", build.date())
            .field("build_snapshot", build.isSnapshot())
            .field("lucene_version", IndexVersion.current().luceneVersion().toString())
            .field("minimum_wire_compatibility_version", build.minWireCompatVersion())
            .field("minimum_index_compatibility_version", build.minIndexCompatVersion())
            .endObject();
        builder.field("tagline", TAGLINE);
        builder.endObject();
    }
}
