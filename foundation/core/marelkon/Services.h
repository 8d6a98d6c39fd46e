// The seams through which the logic reaches the platform, and where the
// running program keeps the instance of each.
//
// Every seam is a small abstract class (Dialogs, Shell, NetState, Registry,
// SettingsStore, ...). Logic calls Service<Seam>() and never names a backend.
// A program installs its backends at start with InstallService; a test swaps
// in a fake for one scope with ScopedService. Seams with a QtCore backend
// (settings, registry, autostart, random numbers, OS version, network state)
// fall back to that backend when nothing is installed; the others (dialogs,
// shell, clipboard, restart) must be installed before use, and using one that
// is not is a programming error that stops the program with a message.
#pragma once

#include <utility>

namespace marelkon {

namespace detail {
template <class Seam>
Seam*& ServiceSlot() {
    static Seam* slot = nullptr;
    return slot;
}
[[noreturn]] void MissingService(const char* seamName);
} // namespace detail

// The backend a seam falls back to when nothing was installed; nullptr where
// there is none. Specialised next to each seam.
template <class Seam>
Seam* DefaultService();

template <class Seam>
Seam& Service() {
    Seam*& slot = detail::ServiceSlot<Seam>();
    if (slot == nullptr) {
        slot = DefaultService<Seam>();
        if (slot == nullptr) {
            detail::MissingService(Seam::kSeamName);
        }
    }
    return *slot;
}

// The instance of a seam that a program may go without: the installed one,
// else the default backend, else nullptr (no MissingService stop).
template <class Seam>
Seam* OptionalService() {
    Seam*& slot = detail::ServiceSlot<Seam>();
    if (slot == nullptr) {
        slot = DefaultService<Seam>();
    }
    return slot;
}

// Installs `instance` (not owned; it must outlive its use) for the process.
template <class Seam>
void InstallService(Seam* instance) {
    detail::ServiceSlot<Seam>() = instance;
}

// Replaces a seam's instance until the end of the scope (tests).
template <class Seam>
class ScopedService {
public:
    explicit ScopedService(Seam& replacement)
        : previous_(std::exchange(detail::ServiceSlot<Seam>(), &replacement)) {}
    ~ScopedService() { detail::ServiceSlot<Seam>() = previous_; }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

private:
    Seam* previous_;
};

} // namespace marelkon
