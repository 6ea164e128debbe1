/*
 * Checks a slot that points to the current service and returns to its default when null is
 * installed, and a scope that installs a service and puts the previous one back when it is
 * destroyed. The services are globals, functions or locals of the test, so each must stay alive
 * while the slot points to it.
 */
#include "platform/service_slot.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quillet;

namespace {

struct t_service {
    virtual ~t_service() = default;
    [[nodiscard]] virtual int Answer() const { return 0; }
};
struct t_fakeservice final : t_service {
    explicit t_fakeservice(int answer)
        : m_answer(answer)
    {
    }
    [[nodiscard]] int Answer() const override { return m_answer; }
    int m_answer;
};

t_service g_default;

} // namespace

TEST(ServiceSlot, InstallingNoneFallsBackToTheDefault)
{
    t_serviceslot<t_service> slot(&g_default);
    t_fakeservice fake(1);
    // Install returns the service it replaces, here the default.
    EXPECT_EQ(slot.Install(&fake), &g_default);
    EXPECT_EQ(slot.Current(), &fake);
    EXPECT_EQ(slot.Install(nullptr), &fake);
    EXPECT_EQ(slot.Current(), &g_default);

    // With no default, installing null leaves the slot with no service.
    t_serviceslot<t_service> empty(nullptr);
    EXPECT_EQ(empty.Current(), nullptr);
    empty.Install(&fake);
    EXPECT_EQ(empty.Install(nullptr), &fake);
    EXPECT_EQ(empty.Current(), nullptr);
}

TEST(ServiceSlot, AScopePutsThePreviousServiceBackHoweverItEnds)
{
    t_serviceslot<t_service> slot(&g_default);
    t_fakeservice outer(1);
    t_fakeservice inner(2);
    // Declared after the slot and the services, so it is destroyed before them.
    const t_servicescope outerScope(slot, outer);
    // Left by a failed ASSERT_ (a return), by an exception, and normally.
    const auto leaveEarly = [&] {
        const t_servicescope scope(slot, inner);
        ASSERT_EQ(slot.Current()->Answer(), 2);
    };
    leaveEarly();
    EXPECT_EQ(slot.Current(), &outer);
    EXPECT_THROW(
        {
            const t_servicescope scope(slot, inner);
            throw std::runtime_error("assertion");
        },
        std::runtime_error);
    EXPECT_EQ(slot.Current(), &outer);
    {
        const t_servicescope first(slot, inner);
        {
            // Each scope goes back to what it found: this one to inner, first to outer.
            const t_servicescope second(slot, g_default);
            EXPECT_EQ(slot.Current(), &g_default);
        }
        EXPECT_EQ(slot.Current(), &inner);
    }
    EXPECT_EQ(slot.Current(), &outer);
}

namespace {
int Seven(int)
{
    return 7;
}
int Eight(int)
{
    return 8;
}
} // namespace

TEST(ServiceSlot, AFunctionIsAServiceToo)
{
    // The slot takes a function pointer, while the scope below takes the function itself, just as
    // it takes objects above.
    t_serviceslot<int(int)> slot(&Seven);
    EXPECT_EQ(slot.Current()(0), 7);
    {
        const t_servicescope scope(slot, Eight);
        EXPECT_EQ(slot.Current()(0), 8);
    }
    EXPECT_EQ(slot.Current()(0), 7);
}
