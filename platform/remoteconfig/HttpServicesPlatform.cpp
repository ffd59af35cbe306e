// SPDX-License-Identifier: MIT
#include "platform/remoteconfig/HttpServicesPlatform.h"

#include "platform/net/JsonMapper.h"

namespace gorlanth {

namespace {

// Signs the device in to the services server and fetches its configuration, with each answer
// handled in a callback that the pump runs later. Sign-in tries the kept token first and asks for
// a new player when there is none or the server answers 401. Both ways store the answer through
// TakeAnswer and end in Finish. Later requests carry the resulting token_. The callbacks hold
// this, so the object must still exist when the pump runs them.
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

// Never returns an empty string, which matters because Finish takes an empty failure for success.
// Status 503 with the error "busy" gives "HTTP 503: busy".
std::string DescribeFailure(const WebResponse& r) {
    if (r.IsHttpError()) return "HTTP " + std::to_string(r.status) + (r.error.empty() ? "" : ": " + r.error);
    return r.error.empty() ? std::string("no answer") : r.error;
}

HttpServicesPlatform::HttpServicesPlatform(WebClient& web, RequestPump& pump, std::string address,
                                           KeptAccounts* kept)
    : web_(web), pump_(pump), address_(std::move(address)), kept_(kept) {}

WebRequest HttpServicesPlatform::Post(const std::string& path, const WebForm& form) {
    WebRequestInfo info;
    info.method = "POST";
    info.url = address_ + path;
    info.headers.emplace_back("Content-Type: application/x-www-form-urlencoded");
    // Read at the time of the call, so callers set or clear token_ before posting.
    if (!token_.empty()) info.headers.push_back("Authorization: Bearer " + token_);
    info.body = EncodeForm(form);
    return web_.Send(info);
}

PlatformTask HttpServicesPlatform::Initialize() {
    PlatformTask task;
    // The lambda's copy of the task shares its state with the one returned, so completing it here
    // reaches the caller.
    pump_.Then(Post("/init", {}), [task](const WebResponse& r) {
        task.Complete(r.Ok() ? TaskOutcome::Success() : TaskOutcome::Failure(DescribeFailure(r)));
    });
    return task;
}

PlatformTask HttpServicesPlatform::SignInAnonymously() {
    PlatformTask task;
    const std::optional<KeptAccount> account =
        kept_ ? kept_->Get(KeptAccounts::Kind::Services) : std::nullopt;
    if (!account) {
        SignInAfresh(task);
        return task;
    }
    // Set before the answer because Post takes the header from it; each failure path below clears
    // it again.
    token_ = account->token;
    pump_.Then(Post("/signin/token", {}), [this, task, account](const WebResponse& r) {
        // Tested ahead of the general failure: only a 401 gives the kept account up. After a
        // time-out or a 500 it stays on file, and a later attempt can sign in as the same player.
        if (r.status == 401) {
            // The server no longer knows the player (its data was lost).
            token_.clear();
            return SignInAfresh(task);
        }
        if (!r.Ok()) {
            token_.clear();
            return Finish(task, DescribeFailure(r));
        }
        const std::string failure = TakeAnswer(r);
        // Spares a rewrite of the file when the server confirms the same id and token. kept_
        // cannot be null here, since account came from it.
        if (failure.empty() && (playerId_ != account->id || token_ != account->token))
            kept_->Keep(KeptAccounts::Kind::Services, {playerId_, token_});
        Finish(task, failure);
    });
    return task;
}

void HttpServicesPlatform::SignInAfresh(const PlatformTask& task) {
    pump_.Then(Post("/signin", {}), [this, task](const WebResponse& r) {
        const std::string failure = r.Ok() ? TakeAnswer(r) : DescribeFailure(r);
        // The old account is overwritten only once a new one has arrived, so a failed attempt
        // leaves it kept.
        if (failure.empty() && kept_) kept_->Keep(KeptAccounts::Kind::Services, {playerId_, token_});
        Finish(task, failure);
    });
}

// Returns "" on success, else the reason. Both members are assigned only after the answer has
// parsed and names a player, so a bad answer leaves playerId_ as it was.
std::string HttpServicesPlatform::TakeAnswer(const WebResponse& r) {
    try {
        auto answer = JsonMapper::FromJson<SignInAnswer>(r.body);
        if (answer.player_id.empty()) throw JsonMapError("player_id", "missing");
        playerId_ = answer.player_id;
        token_ = answer.token;
        return "";
    } catch (const JsonMapError& e) {
        token_.clear();
        return std::string("unexpected sign-in answer: ") + e.what();
    }
}

// The notification goes out before the task completes, so its listeners run ahead of the task's
// handlers. On success the player and token are already set by then.
void HttpServicesPlatform::Finish(const PlatformTask& task, const std::string& failure) {
    if (failure.empty()) {
        SignedIn.Raise();
        task.Complete(TaskOutcome::Success());
    } else {
        SignInFailed.Raise(failure);
        task.Complete(TaskOutcome::Failure(failure));
    }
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
        // Starts as a failure and changes only when a "values" object is found, so an answer such
        // as {"values": []} reports Cached and leaves config_ alone.
        ConfigResponse response{ConfigOrigin::Cached, "Failed"};
        if (r.Ok()) {
            try {
                nlohmann::json j = JsonMapper::Parse(r.body);
                if (j.is_object() && j.contains("values") && j["values"].is_object()) {
                    // Replaces the whole configuration rather than merging, so a key absent from
                    // the answer is gone.
                    config_ = std::move(j["values"]);
                    response = {ConfigOrigin::Remote, "Success"};
                }
            } catch (const JsonMapError&) {
                // A broken answer keeps the configuration held before, as a failed fetch does.
            }
        }
        // Raised on every outcome, after config_ is updated, so listeners can read the new values
        // at once.
        FetchCompleted.Raise(response);
    });
}

}  // namespace gorlanth
