// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace gorlanth {

/// How a web request ended.
enum class WebResult {
    /// An answer with a status below 400.
    Success,
    /// No answer: the host could not be reached, the connection broke, a time-out, a body over the limit,
    /// a peer that failed verification, or the network switched off.
    ConnectionError,
    /// An answer with a status of 400 or more.
    HttpError,
};

/// The outcome of a finished web request.
struct WebResponse {
    WebResult result = WebResult::ConnectionError;
    /// The HTTP status of the answer; 0 without one.
    long status = 0;
    /// Why it failed ("" on success): the transport's message, or the status line of an HTTP error.
    std::string error;
    /// The answer body as text; empty after a connection error.
    std::string body;

    bool Ok() const { return result == WebResult::Success; }
    bool IsNetworkError() const { return result == WebResult::ConnectionError; }
    bool IsHttpError() const { return result == WebResult::HttpError; }

    static WebResponse Success(std::string body, long status = 200) {
        return {WebResult::Success, status, "", std::move(body)};
    }
    static WebResponse HttpFailure(long status, std::string error, std::string body = "") {
        return {WebResult::HttpError, status, std::move(error), std::move(body)};
    }
    static WebResponse ConnectionFailure(std::string error) {
        return {WebResult::ConnectionError, 0, std::move(error), ""};
    }
};

}  // namespace gorlanth
