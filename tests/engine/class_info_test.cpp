// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/ClassInfo.h"
#include "platform/engine/Registered.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "support/EngineFixture.h"

namespace gorlanth {
namespace {

using nlohmann::json;
using testing::EngineFixture;

// A plain record, not a component. Its description is what lets a vector of them be dumped as an
// array of objects, with the names given in Describe as the keys.
struct Foe {
    std::string name;
    int health = 0;
    bool armor = false;
    static void Describe(RecordBuilder<Foe>& r) {
        r.Field("name", &Foe::name);
        r.Field("health", &Foe::health);
        r.Field("armor", &Foe::armor);
    }
};

class Wallet : public Registered<Wallet> {
  public:
    // The name under which the registry finds the class; the lookup below uses exactly this text.
    static constexpr const char* kClassName = "Wallet";
    // The order of the Field and Static calls is the order in which Fields() lists them. SetText
    // is registered twice, and the two forms are told apart by argument count. The Wallet& that a
    // lambda takes first is the target and does not count, so their arities are 1 and 2.
    static void Describe(ClassBuilder<Wallet>& c) {
        c.Field("Stars", &Wallet::Stars)
            .Field("Speed", &Wallet::Speed)
            .Field("Auto", &Wallet::Auto)
            .Field("Title", &Wallet::Title)
            .Field("Text", &Wallet::Text)
            .Field("Buy", &Wallet::Buy)
            .Field("Enemy", &Wallet::Enemy)
            .Field("Missing", &Wallet::Missing)
            .Static("Instance", &Wallet::Instance)
            .Op("Add", &Wallet::Add)
            .Op("SetSpeed", &Wallet::SetSpeed)
            .Op("SetAuto", &Wallet::SetAuto)
            .Op("Reset", &Wallet::Reset)
            .Op("SetText", [](Wallet& w, const std::string& a) { w.Title = a; })
            .Op("SetText",
                [](Wallet& w, const std::string& a, const std::string& b) { w.Title = a + "|" + b; });
    }

    void Add(int n) { Stars += n; }
    void SetSpeed(float s) { Speed = s; }
    void SetAuto(bool a) { Auto = a; }
    void Reset() { Stars = 0; }

    // Dumped as the name of the object that holds the component, "Bank", and not as the wallet's
    // contents.
    static Wallet* Instance;
    int Stars = 42;
    float Speed = 1.5f;
    bool Auto = true;
    std::string Title = "Gorlanth";
    Label* Text = nullptr;
    Button* Buy = nullptr;
    std::vector<Foe> Enemy{{"Slime", 169, false}, {"Golem", 900, true}};
    // Left null by the fixture, to show that a null pointer dumps as JSON null.
    Label* Missing = nullptr;
};
Wallet* Wallet::Instance = nullptr;

class ClassInfoTest : public ::testing::Test, protected EngineFixture {
  protected:
    void SetUp() override {
        GameObject& bank = engine.CreateObject("Bank");
        wallet = &bank.AddComponent<Wallet>();
        Wallet::Instance = wallet;
        Label& label = bank.AddChild("Text").AddComponent<Label>();
        label.SetText("+15");
        wallet->Text = &label;
        GameObject& buyObject = bank.AddChild("Buy");
        wallet->Buy = &buyObject.AddComponent<Button>();
        // Switched off so that the dump has to read the button's real state.
        wallet->Buy->interactable = false;
    }
    // The static outlives the test, so it must not go on pointing at a wallet from a finished one.
    void TearDown() override { Wallet::Instance = nullptr; }

    json Dump(const std::string& field) const {
        const FieldInfo* f = Wallet::StaticClass().FindField(field);
        // An unknown name throws, so a typing error in a test fails it with a message instead of
        // going through a null pointer.
        if (!f) throw std::invalid_argument("no field " + field);
        return f->dump(*wallet);
    }
    void Call(const std::string& op, const std::vector<std::string>& args) {
        // The form is picked by the number of arguments, so invoke gets a fitting count here. The
        // test of wrong counts has to call invoke directly.
        const OperationInfo* info = Wallet::StaticClass().FindOperation(op, args.size());
        if (!info) throw std::invalid_argument("no form of " + op);
        info->invoke(*wallet, args);
    }

    Wallet* wallet = nullptr;
};

TEST_F(ClassInfoTest, FieldsDumpAsJson) {
    const struct {
        const char* field;
        const char* json;
    } cases[] = {
        {"Stars", "42"},
        {"Speed", "1.5"},
        {"Auto", "true"},
        {"Title", R"("Gorlanth")"},
        {"Text", R"({"active": true, "text": "+15"})"},
        {"Buy", R"({"active": true, "interactable": false})"},
        {"Enemy",
         R"([{"name": "Slime", "health": 169, "armor": false}, {"name": "Golem", "health": 900, "armor": true}])"},
        {"Missing", "null"},
        {"Instance", R"("Bank")"},
    };
    // Both sides are compared as parsed JSON, so spacing and the order of keys within an object do
    // not matter. The order of array elements does.
    for (const auto& c : cases) EXPECT_EQ(Dump(c.field), json::parse(c.json)) << c.field;

    // What the dump shows follows the live state.
    wallet->Text->Object().SetActive(false);
    wallet->Text->SetText("+30");
    wallet->Enemy.pop_back();
    EXPECT_EQ(Dump("Text"), json::parse(R"({"active": false, "text": "+30"})"));
    EXPECT_EQ(Dump("Enemy"), json::parse(R"([{"name": "Slime", "health": 169, "armor": false}])"));
}

TEST_F(ClassInfoTest, ClassIsFoundByNameWithFieldsInOrder) {
    const ClassInfo& info = Wallet::StaticClass();
    EXPECT_EQ(info.Name(), "Wallet");
    // Addresses are compared: the instance, the class and the registry must share one description,
    // not hold equal copies.
    EXPECT_EQ(&wallet->Class(), &info);
    EXPECT_EQ(ClassRegistry::Get().Find("Wallet"), &info);
    EXPECT_EQ(ClassRegistry::Get().Find("NoSuchClass"), nullptr);
    EXPECT_FALSE(info.IsEngineClass());
    EXPECT_TRUE(Label::StaticClass().IsEngineClass());

    std::vector<std::string> names;
    for (const auto& f : info.Fields()) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Stars", "Speed", "Auto", "Title", "Text", "Buy", "Enemy",
                                               "Missing", "Instance"}));
    const FieldInfo* stars = info.FindField("Stars");
    ASSERT_NE(stars, nullptr);
    // The address comes back without a type, so the described type is checked before the cast.
    // Writing through it must reach the wallet's own field.
    EXPECT_EQ(stars->type, typeid(int));
    *static_cast<int*>(stars->address(*wallet)) = 7;
    EXPECT_EQ(wallet->Stars, 7);
    EXPECT_EQ(info.FindField("stars"), nullptr) << "names are exact";
}

TEST_F(ClassInfoTest, OperationsByNameAndArity) {
    const ClassInfo& info = Wallet::StaticClass();
    EXPECT_TRUE(info.HasOperation("SetText"));
    EXPECT_FALSE(info.HasOperation("Withdraw"));
    // The name is known but has no form with 0 or 3 arguments; that counts as not found, just like
    // an unknown name.
    EXPECT_EQ(info.FindOperation("SetText", 0), nullptr);
    EXPECT_EQ(info.FindOperation("SetText", 3), nullptr);
    EXPECT_EQ(info.FindOperation("Add", 1)->arity, 1u);
    EXPECT_EQ(info.FindOperation("Reset", 0)->arity, 0u);

    Call("SetText", {"one"});
    EXPECT_EQ(wallet->Title, "one");
    Call("SetText", {"one", "two words"});
    EXPECT_EQ(wallet->Title, "one|two words");
    Call("Add", {"-2"});
    EXPECT_EQ(wallet->Stars, 40);
    Call("Reset", {});
    EXPECT_EQ(wallet->Stars, 0);
}

TEST_F(ClassInfoTest, ArgumentsAreConvertedToTheParameterTypes) {
    // The whole text has to be a number of the parameter's type, so blanks on either side, a
    // fraction for an int and empty text are refused. 2147483648 is one more than a 32-bit int
    // holds. Floats take a point, not a comma.
    const struct {
        const char* op;
        std::string arg;
        std::function<bool(const Wallet&)> applied;  // nullptr: the call throws ArgumentError
        // The two cases that switch Auto on start from false, since the wallet's usual true would
        // hide a call that did nothing.
        bool autoBefore = true;
    } cases[] = {
        {"Add", "8", [](const Wallet& w) { return w.Stars == 50; }},
        {"Add", "-42", [](const Wallet& w) { return w.Stars == 0; }},
        {"Add", "abc", nullptr},
        {"Add", "1.5", nullptr},
        {"Add", "", nullptr},
        {"Add", " 7", nullptr},
        {"Add", "7 ", nullptr},
        {"Add", "2147483648", nullptr},
        {"SetSpeed", "0.25", [](const Wallet& w) { return w.Speed == 0.25f; }},
        {"SetSpeed", "-3", [](const Wallet& w) { return w.Speed == -3.f; }},
        {"SetSpeed", "fast", nullptr},
        {"SetSpeed", "1,5", nullptr},
        {"SetAuto", "false", [](const Wallet& w) { return !w.Auto; }},
        {"SetAuto", "0", [](const Wallet& w) { return !w.Auto; }},
        {"SetAuto", "True", [](const Wallet& w) { return w.Auto; }, false},
        {"SetAuto", "1", [](const Wallet& w) { return w.Auto; }, false},
        {"SetAuto", "yes", nullptr},
        {"SetAuto", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + "(\"" + c.arg + "\")");
        // The cases share one wallet, so it is put back before each of them. The expected sums
        // count from 42: "8" gives 50 and "-42" gives 0.
        wallet->Stars = 42;
        wallet->Speed = 1.5f;
        wallet->Auto = c.autoBefore;
        if (c.applied) {
            EXPECT_NO_THROW(Call(c.op, {c.arg}));
            EXPECT_TRUE(c.applied(*wallet));
        } else {
            EXPECT_THROW(Call(c.op, {c.arg}), ArgumentError);
            EXPECT_EQ(wallet->Stars, 42);
            EXPECT_EQ(wallet->Speed, 1.5f);
            EXPECT_EQ(wallet->Auto, c.autoBefore) << "a failed conversion changes nothing";
        }
    }
}

TEST_F(ClassInfoTest, AFormCalledWithTheWrongNumberOfArgumentsThrows) {
    const ClassInfo& info = Wallet::StaticClass();
    // Skipping the lookup by count shows that invoke checks the count itself. With "1" and "2" the
    // first argument alone would be valid, yet nothing is added and Stars stays at 42.
    EXPECT_THROW(info.FindOperation("Add", 1)->invoke(*wallet, {}), ArgumentError);
    EXPECT_THROW(info.FindOperation("Add", 1)->invoke(*wallet, {"1", "2"}), ArgumentError);
    EXPECT_THROW(info.FindOperation("SetText", 2)->invoke(*wallet, {"only one"}), ArgumentError);
    EXPECT_EQ(wallet->Stars, 42);
    EXPECT_EQ(wallet->Title, "Gorlanth");
}

}  // namespace
}  // namespace gorlanth
