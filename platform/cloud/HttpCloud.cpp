// SPDX-License-Identifier: MIT
#include "platform/cloud/HttpCloud.h"

#include <nlohmann/json.hpp>

#include "platform/net/JsonMapper.h"
#include "platform/remoteconfig/HttpServicesPlatform.h"
#include "platform/util/BoundedJson.h"
#include "platform/util/Text.h"

namespace gorlanth {

// Carries sign-in, account deletion and database writes to the services server over HTTP. Requests
// other than the status check go through Send, which adds the current token, and the answer
// arrives in a callback handed to the pump, which completes the caller's task. A sign-in answer
// fills `user_` and `token_`, which later requests depend on, so sign-in has to finish before
// writes can carry the user's token. Callbacks hold `this`, so the object must still exist when
// they run.
const char* DependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdateRequired:
            return "UnavailableUpdateRequired";
        case DependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case DependencyStatus::UnavailableOther:
            break;
    }
    return "UnavailableOther";
}

namespace {

// The body shared by the fresh and the kept-account sign-in answers; TakeAnswer checks that the id
// and token are filled, while the display name may be empty.
struct AuthAnswer {
    std::string user_id;
    std::string token;
    std::string display_name;
    template <class B>
    static void Describe(B& b) {
        b.Field("user_id", &AuthAnswer::user_id);
        b.Field("token", &AuthAnswer::token);
        b.Field("display_name", &AuthAnswer::display_name);
    }
};

}  // namespace

HttpCloud::HttpCloud(WebClient& web, RequestPump& pump, std::string address, KeptAccounts* kept)
    : web_(web), pump_(pump), address_(std::move(address)), kept_(kept) {}

void HttpCloud::CheckDependencies(std::function<void(DependencyStatus)> done) {
    if (address_.empty()) {
        // Posted rather than called here, so `done` runs later, as it does after a real request.
        pump_.Post([done = std::move(done)] { done(DependencyStatus::UnavailableInvalid); });
        return;
    }
    WebRequestInfo info;
    info.url = address_ + "/status";
    pump_.Then(web_.Send(info), [done = std::move(done)](const WebResponse& r) {
        // This stays the result for a failed request, a malformed body or an unknown status name.
        DependencyStatus status = DependencyStatus::UnavailableOther;
        if (r.Ok()) {
            nlohmann::json j = ParseBoundedJson(r.body, false);
            if (j.is_object() && j.contains("status") && j["status"].is_string()) {
                const std::string name = j["status"].get<std::string>();
                // Relies on the enumerators being consecutive with UnavailableOther last; a status
                // added after it would not be recognised.
                for (int i = 0; i <= static_cast<int>(DependencyStatus::UnavailableOther); ++i)
                    if (name == DependencyStatusName(static_cast<DependencyStatus>(i)))
                        status = static_cast<DependencyStatus>(i);
            }
        }
        done(status);
    });
}

WebRequest HttpCloud::Send(std::string method, const std::string& url, std::string body) {
    WebRequestInfo info;
    info.method = std::move(method);
    info.url = url;
    info.headers.emplace_back("Content-Type: application/json");
    if (!token_.empty()) info.headers.push_back("Authorization: Bearer " + token_);
    info.body = std::move(body);
    return web_.Send(info);
}

PlatformTask HttpCloud::SignInAnonymously() {
    PlatformTask task;
    const std::optional<KeptAccount> account = kept_ ? kept_->Get(KeptAccounts::Kind::Cloud) : std::nullopt;
    if (!account) {
        SignInAfresh(task);
        return task;
    }
    // Must be set before Send, which copies `token_` into the Authorization header.
    token_ = account->token;
    pump_.Then(Send("POST", address_ + "/auth/token", "{}"), [this, task, account](const WebResponse& r) {
        if (r.status == 401) {
            // The server no longer knows the account (its data was lost or the account deleted).
            token_.clear();
            return SignInAfresh(task);
        }
        if (!r.Ok()) {
            // Only the token in memory is dropped; the kept account stays, so the next sign-in
            // tries it again.
            token_.clear();
            return task.Complete(TaskOutcome::Failure(DescribeFailure(r)));
        }
        if (!TakeAnswer(r, task)) return;
        // `kept_` cannot be null here, since `account` came from it. The account is stored again
        // only if the server answered with a different id or token.
        if (user_->UserId != account->id || token_ != account->token)
            kept_->Keep(KeptAccounts::Kind::Cloud, {user_->UserId, token_});
        task.Complete(TaskOutcome::Success());
    });
    return task;
}

void HttpCloud::SignInAfresh(const PlatformTask& task) {
    pump_.Then(Send("POST", address_ + "/auth/anonymous", "{}"), [this, task](const WebResponse& r) {
        if (!r.Ok()) return task.Complete(TaskOutcome::Failure(DescribeFailure(r)));
        if (!TakeAnswer(r, task)) return;
        if (kept_) kept_->Keep(KeptAccounts::Kind::Cloud, {user_->UserId, token_});
        task.Complete(TaskOutcome::Success());
    });
}

// On failure this completes the task itself, so callers just return; on success completing it is
// left to them, after they have stored the account. User and token are assigned only once both are
// known to be present.
bool HttpCloud::TakeAnswer(const WebResponse& r, const PlatformTask& task) {
    try {
        auto a = JsonMapper::FromJson<AuthAnswer>(r.body);
        if (a.user_id.empty() || a.token.empty()) throw JsonMapError("user_id", "missing");
        user_ = CloudUser{a.user_id, a.display_name};
        token_ = a.token;
        return true;
    } catch (const JsonMapError& e) {
        token_.clear();
        task.Complete(TaskOutcome::Failure(std::string("unexpected sign-in answer: ") + e.what()));
        return false;
    }
}

PlatformTask HttpCloud::DeleteUser() {
    PlatformTask task;
    if (!user_) {
        task.Complete(TaskOutcome::Failure("no user is signed in"));
        return task;
    }
    pump_.Then(Send("POST", address_ + "/auth/delete", "{}"), [this, task](const WebResponse& r) {
        // A failed deletion leaves the user signed in and the kept account in place.
        if (!r.Ok()) return task.Complete(TaskOutcome::Failure(DescribeFailure(r)));
        user_.reset();
        token_.clear();
        // The account is gone, and the profile with it.
        if (kept_) kept_->Forget();
        task.Complete(TaskOutcome::Success());
    });
    return task;
}

// Empty segments are skipped, so "users//42/" ends in "/db/users/42" and an empty path gives just
// "/db". The loop ends because `start` moves past the path's size after the last segment.
std::string HttpCloud::DatabaseUrl(const std::string& path) const {
    std::string url = address_ + "/db";
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) url.append("/").append(PercentEncode(path.substr(start, end - start)));
        start = end + 1;
    }
    return url;
}

// The write under way has already left the queue, so it is never altered. If 1, 2 and 3 are
// written to one path in a row, 1 is sent, 2 waits, and 3 takes over its place; the tasks of 2 and
// 3 both end with the answer to 3.
PlatformTask HttpCloud::Write(const std::string& path, std::string jsonValue) {
    PlatformTask task;
    for (auto& w : queue_)
        if (w.path == path) {
            w.body = std::move(jsonValue);
            w.tasks.push_back(task);
            return task;
        }
    queue_.push_back({path, std::move(jsonValue), {task}});
    // With a write under way, its answer starts the next one; sending here as well would put two
    // on the wire at once.
    if (!writing_) SendNextWrite();
    return task;
}

void HttpCloud::SendNextWrite() {
    if (queue_.empty()) {
        writing_ = false;
        return;
    }
    writing_ = true;
    // Taken out before sending, so a new value for this path is queued behind it instead of
    // changing a request already made.
    PendingWrite w = std::move(queue_.front());
    queue_.erase(queue_.begin());
    pump_.Then(Send("PUT", DatabaseUrl(w.path), std::move(w.body)),
               [this, tasks = std::move(w.tasks)](const WebResponse& r) {
                   const TaskOutcome outcome =
                       r.Ok() ? TaskOutcome::Success() : TaskOutcome::Failure(DescribeFailure(r));
                   // The next write goes first: a handler may issue writes of its own.
                   SendNextWrite();
                   for (const auto& t : tasks) t.Complete(outcome);
               });
}

PlatformTask HttpCloud::SetText(const std::string& path, const std::string& value) {
    // dump quotes and escapes the text as a JSON string. By default it throws on invalid UTF-8;
    // `replace` substitutes the replacement character instead.
    return Write(path, nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

PlatformTask HttpCloud::SetInt(const std::string& path, std::int64_t value) {
    // Decimal digits with an optional minus sign are already a valid JSON number.
    return Write(path, std::to_string(value));
}

}  // namespace gorlanth
