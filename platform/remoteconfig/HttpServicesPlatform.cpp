#include "platform/remoteconfig/HttpServicesPlatform.h"

#include "platform/net/JsonMapper.h"

namespace gorlanth {

namespace {

struct SignInAnswer {
    std::string player_id;
    std::string token;
    template <class B>
    static void Describe(B& b) {
        b.Field("player_id", &SignInAnswer::player_id);
        b.Field("token", &SignInAnswer::token);
    }
};

}  // namespace

std::string DescribeFailure(const WebResponse& r) {
    if (r.IsHttpError()) return "HTTP " + std::to_string(r.status) + (r.error.empty() ? "" : ": " + r.error);
    return r.error.empty() ? std::string("no answer") : r.error;
}

HttpServicesPlatform::HttpServicesPlatform(WebClient& web, RequestPump& pump, std::string address)
    : web_(web), pump_(pump), address_(std::move(address)) {}

WebRequest HttpServicesPlatform::Post(const std::string& path, const WebForm& form) {
    WebRequestInfo info;
    info.method = "POST";
    info.url = address_ + path;
    info.headers.emplace_back("Content-Type: application/x-www-form-urlencoded");
    if (!token_.empty()) info.headers.push_back("Authorization: Bearer " + token_);
    info.body = EncodeForm(form);
    return web_.Send(info);
}

PlatformTask HttpServicesPlatform::Initialize() {
    PlatformTask task;
    pump_.Then(Post("/init", {}), [task](const WebResponse& r) {
        task.Complete(r.Ok() ? TaskOutcome::Success() : TaskOutcome::Failure(DescribeFailure(r)));
    });
    return task;
}

PlatformTask HttpServicesPlatform::SignInAnonymously() {
    PlatformTask task;
    pump_.Then(Post("/signin", {}), [this, task](const WebResponse& r) {
        std::string failure;
        if (!r.Ok()) {
            failure = DescribeFailure(r);
        } else {
            try {
                auto answer = JsonMapper::FromJson<SignInAnswer>(r.body);
                if (answer.player_id.empty()) throw JsonMapError("player_id", "missing");
                playerId_ = answer.player_id;
                token_ = answer.token;
            } catch (const JsonMapError& e) {
                failure = std::string("unexpected sign-in answer: ") + e.what();
            }
        }
        if (failure.empty()) {
            SignedIn.Raise();
            task.Complete(TaskOutcome::Success());
        } else {
            SignInFailed.Raise(failure);
            task.Complete(TaskOutcome::Failure(failure));
        }
    });
    return task;
}

void HttpServicesPlatform::FetchConfigs(const nlohmann::json& userAttributes,
                                        const nlohmann::json& appAttributes) {
    // Both records have no fields in this game: the server is not told about them.
    (void)userAttributes;
    (void)appAttributes;
    WebRequestInfo info;
    info.url = address_ + "/config";
    if (!token_.empty()) info.headers.push_back("Authorization: Bearer " + token_);
    pump_.Then(web_.Send(info), [this](const WebResponse& r) {
        ConfigResponse response{ConfigOrigin::Cached, "Failed"};
        if (r.Ok()) {
            try {
                nlohmann::json j = JsonMapper::Parse(r.body);
                if (j.is_object() && j.contains("values") && j["values"].is_object()) {
                    config_ = std::move(j["values"]);
                    response = {ConfigOrigin::Remote, "Success"};
                }
            } catch (const JsonMapError&) {
                // A broken answer keeps the configuration held before, as a failed fetch does.
            }
        }
        FetchCompleted.Raise(response);
    });
}

}  // namespace gorlanth
