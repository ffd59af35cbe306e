// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/util/ManPage.h"
#include "platform/util/OptionTable.h"
#include "server/ServicesServer.h"

namespace gorlanth {

/// The command line of gorlanth-services.
struct ServicesOptions {
    server::ServicesServerOptions server;
    std::optional<std::filesystem::path> data;
    /// --web: the browser build to serve at /play/; "none" for none; unset: the installed or built one.
    std::optional<std::filesystem::path> web;
    /// Seconds a SIGTERM leaves the requests under way to finish before the server stops.
    unsigned drainSeconds = 10;
    /// Whether --metrics-from was given: its first use replaces the default (loopback).
    bool metricsFromGiven = false;
    bool help = false;
    bool version = false;
    /// --add-operator NAME --role ROLE [--password-file FILE]: make a console account and exit.
    std::optional<std::string> addOperator;
    std::optional<std::string> role;
    std::optional<std::string> passwordFile;

    /// The standalone server's defaults: many phones behind one carrier address stay far below them.
    static constexpr unsigned kAccountsPerMinute = 600;
    static constexpr unsigned kFormsPerMinute = 120;
    static constexpr unsigned kEventsPerMinute = 60000;

    ServicesOptions();

    /// Parses the arguments after the program name. Throws std::invalid_argument with a message for the
    /// operator for an unknown option, a missing or bad value, or options that do not go together.
    static ServicesOptions Parse(const std::vector<std::string>& args);
    static std::vector<OptionDoc> Docs();
    static std::string Usage();
    static ManPage Page();

    /// The data folder: --data, else $STATE_DIRECTORY (systemd's), else $XDG_DATA_HOME/gorlanth-services,
    /// else $HOME/.local/share/gorlanth-services, each of the three only when an absolute path. Throws
    /// std::invalid_argument when there is none, or --data is not absolute: a folder relative to wherever
    /// the server was started (under systemd, /) is never what was meant.
    std::filesystem::path DataFolder(const std::function<const char*(const char*)>& getEnv) const;
};

}  // namespace gorlanth
