// SPDX-License-Identifier: MIT
#include "platform/engine/SingleInstance.h"

#include <gtest/gtest.h>

#include "platform/engine/Registered.h"
#include "support/EngineFixture.h"

namespace gorlanth {
namespace {

/// A service component that keeps one live instance across scene loads.
class Service : public Registered<Service> {
  public:
    static constexpr const char* kClassName = "TestService";
    static void Describe(ClassBuilder<Service>&) {}
    // This is static and so outlives each test's engine; SetUp clears it so that no test starts
    // with the previous one's instance.
    static inline Ref<Service> Instance;
    void OnCreate() override { ApplySingleInstanceRule(Instance, *this, true); }
    // Surplus copies pass through here too. Their release must leave Instance alone, since it
    // refers to the survivor, which the test checks after each load.
    void OnDestroy() override { ReleaseInstance(Instance, *this); }
};

class SingleInstanceTest : public ::testing::Test, protected testing::EngineFixture {
  protected:
    void SetUp() override {
        Service::Instance = nullptr;
        // Every load of "Start" creates another Service, which is how the test produces the
        // surplus copies.
        engine.RegisterScene("Start", [](Engine& e) { e.CreateObject("Services").AddComponent<Service>(); });
        engine.LoadScene("Start");
        engine.ApplyPendingLoad();
    }
    int LiveServices() {
        int n = 0;
        // The count goes by class name and not through Instance, so a surplus copy that failed to
        // go away would show up.
        for (Component* c : engine.AllComponents())
            if (c->ClassName() == "TestService") ++n;
        return n;
    }
};

TEST_F(SingleInstanceTest, TheFirstSurvivesSceneLoadsAndLaterCopiesDestroyThemselves) {
    Service* first = Service::Instance;
    ASSERT_NE(first, nullptr);
    // The id is kept by value because it is needed after the object is destroyed, when `first` may
    // no longer be used.
    std::uint64_t firstObject = first->Object().Id();
    for (int load = 0; load < 3; ++load) {
        engine.LoadScene("Start");
        engine.ApplyPendingLoad();
        // The frame gives the surplus copy time to be destroyed before the count, as destruction
        // takes effect at the end of a frame.
        RunFrames(1);
        EXPECT_EQ(Service::Instance, first);
        EXPECT_TRUE(engine.IsAlive(firstObject));
        EXPECT_EQ(LiveServices(), 1);
    }
    // Once the instance is gone, the next copy takes over.
    engine.Destroy(first->Object());
    RunFrames(1);
    EXPECT_EQ(Service::Instance, nullptr);
    engine.LoadScene("Start");
    engine.ApplyPendingLoad();
    // No frame has run since the load, so the new copy must have registered itself during the
    // load.
    ASSERT_NE(Service::Instance, nullptr);
    // Ids are compared instead of addresses, because a new object may be given the memory of the
    // old one.
    EXPECT_NE(Service::Instance->Object().Id(), firstObject);
    EXPECT_EQ(LiveServices(), 1);
}

}  // namespace
}  // namespace gorlanth
