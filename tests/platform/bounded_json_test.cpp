// SPDX-License-Identifier: MIT
#include "platform/util/BoundedJson.h"

#include <gtest/gtest.h>

#include <string>

namespace gorlanth {
namespace {

std::string Nested(int levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

TEST(BoundedJsonTest, AcceptsUpToTheLimitAndRefusesBeyondIt) {
    EXPECT_NO_THROW(ParseBoundedJson(Nested(kMaxJsonDepth)));
    EXPECT_THROW(ParseBoundedJson(Nested(kMaxJsonDepth + 1)), nlohmann::json::parse_error);
    EXPECT_THROW(ParseBoundedJson("{\"a\":" + Nested(kMaxJsonDepth) + "}"), nlohmann::json::parse_error);
    EXPECT_TRUE(ParseBoundedJson(Nested(kMaxJsonDepth + 1), false).is_discarded());
}

TEST(BoundedJsonTest, AVeryDeepDocumentFailsWithoutExhaustingTheStack) {
    EXPECT_THROW(ParseBoundedJson(Nested(400000)), nlohmann::json::parse_error);
    EXPECT_TRUE(ParseBoundedJson(std::string(400000, '{'), false).is_discarded());
}

TEST(BoundedJsonTest, ParsesOrdinaryDocumentsAsTheLibraryDoes) {
    const auto value = ParseBoundedJson(R"({"forms":[{"id":1,"tags":["a",{"b":null}]}]})");
    EXPECT_EQ(value, nlohmann::json::parse(R"({"forms":[{"id":1,"tags":["a",{"b":null}]}]})"));
    EXPECT_THROW(ParseBoundedJson("{\"a\":"), nlohmann::json::parse_error);
    EXPECT_TRUE(ParseBoundedJson("not json", false).is_discarded());
}

}  // namespace
}  // namespace gorlanth
