#pragma once

// A process-wide service slot: the service in use, and the default it falls
// back to (an object of its own, or none). Installing returns the previous
// service; t_servicescope installs one for its lifetime and puts the previous
// one back when it ends, also when a test's assertion leaves the scope early.

#include <type_traits>

namespace quillet {

template <class T> class t_serviceslot {
public:
    // fallback may be nullptr: then the slot is empty until a service is
    // installed. Constant-initialised, so a slot at namespace scope is ready
    // before any other static initialiser runs.
    explicit constexpr t_serviceslot(T *fallback) noexcept
        : m_default(fallback)
        , m_current(fallback)
    {
    }
    t_serviceslot(const t_serviceslot &) = delete;
    t_serviceslot &operator=(const t_serviceslot &) = delete;

    // The service in use; nullptr only when the default is none and nothing
    // is installed.
    [[nodiscard]] T *Current() const noexcept { return m_current; }
    // Installs service (nullptr: the default) and returns the previous one.
    T *Install(T *service) noexcept
    {
        T *previous = m_current;
        m_current = service != nullptr ? service : m_default;
        return previous;
    }

private:
    T *m_default;
    T *m_current;
};

template <class T> class [[nodiscard]] t_servicescope {
public:
    // The slot alone names T: service may be of a class derived from it.
    t_servicescope(t_serviceslot<T> &slot, std::type_identity_t<T> &service) noexcept
        : m_slot(slot)
        , m_previous(slot.Install(&service))
    {
    }
    ~t_servicescope() { m_slot.Install(m_previous); }
    t_servicescope(const t_servicescope &) = delete;
    t_servicescope &operator=(const t_servicescope &) = delete;

private:
    t_serviceslot<T> &m_slot;
    T *m_previous;
};

} // namespace quillet
