// The idle watch's choice of signal and its events, against a small in-process compositor that
// offers the idle globals a table names. No compositor in Debian 12 offers the standard protocol
// (KDE Plasma 5.27 and newer wlroots do), so this is where its path is tested at all.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <wayland-client.h>
#include <wayland-server.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "ext-idle-notify-v1-server-protocol.h"
#include "kde-idle-server-protocol.h"
#include "wayland/idle_watch.h"

namespace {

// The compositor's side: each watch asked for gets "resumed" and then "idled" at once, so that a
// watch which took "resumed" for anything would show it.
struct FakeCompositor {
    wl_display* display = wl_display_create();
    // This flag and the counters are atomic because the test's thread and the compositor's thread
    // both use them.
    std::atomic<bool> stop{false};
    std::atomic<int> extAsked{0}, kdeAsked{0};
    std::atomic<std::uint32_t> timeoutAsked{0};
    std::thread thread;

    // The thread must be gone before the display is destroyed, since it dispatches on it. It is
    // not joinable if the test gave up before Run.
    ~FakeCompositor() {
        stop = true;
        if (thread.joinable()) thread.join();
        wl_display_destroy(display);
    }
    void Run() {
        thread = std::thread([this] {
            wl_event_loop* loop = wl_display_get_event_loop(display);
            while (!stop) {
                // The 10 ms limit lets the loop notice stop even when no client sends anything.
                // The flush after it sends out the events that the handlers queued.
                wl_event_loop_dispatch(loop, 10);
                wl_display_flush_clients(display);
            }
        });
    }
};

void Destroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

// Handlers are matched to requests by position, in the protocol's order, here and in the tables
// below.
const struct ext_idle_notification_v1_interface kExtNotification = {Destroy};
void ExtGetNotification(wl_client* client, wl_resource* notifier, std::uint32_t id,
                        std::uint32_t timeout, wl_resource*) {
    auto& compositor = *static_cast<FakeCompositor*>(wl_resource_get_user_data(notifier));
    wl_resource* notification =
        wl_resource_create(client, &ext_idle_notification_v1_interface, 1, id);
    wl_resource_set_implementation(notification, &kExtNotification, nullptr, nullptr);
    ++compositor.extAsked;
    // Stored for the test to compare, never waited for: the events below go out at once, so a
    // timeout of minutes costs no time.
    compositor.timeoutAsked = timeout;
    ext_idle_notification_v1_send_resumed(notification);
    ext_idle_notification_v1_send_idled(notification);
}
const struct ext_idle_notifier_v1_interface kExtNotifier = {Destroy, ExtGetNotification};
void BindExt(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    wl_resource* r = wl_resource_create(client, &ext_idle_notifier_v1_interface, version, id);
    wl_resource_set_implementation(r, &kExtNotifier, data, nullptr);
}

void KdeSimulate(wl_client*, wl_resource*) {}
const struct org_kde_kwin_idle_timeout_interface kKdeTimeout = {Destroy, KdeSimulate};
// KDE's request has the seat before the timeout, the other way round from ExtGetNotification.
void KdeGetTimeout(wl_client* client, wl_resource* idle, std::uint32_t id, wl_resource*,
                   std::uint32_t timeout) {
    auto& compositor = *static_cast<FakeCompositor*>(wl_resource_get_user_data(idle));
    wl_resource* r = wl_resource_create(client, &org_kde_kwin_idle_timeout_interface, 1, id);
    wl_resource_set_implementation(r, &kKdeTimeout, nullptr, nullptr);
    ++compositor.kdeAsked;
    compositor.timeoutAsked = timeout;
    org_kde_kwin_idle_timeout_send_resumed(r);
    org_kde_kwin_idle_timeout_send_idle(r);
}
const struct org_kde_kwin_idle_interface kKdeIdle = {KdeGetTimeout};
void BindKde(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    wl_resource* r = wl_resource_create(client, &org_kde_kwin_idle_interface, version, id);
    wl_resource_set_implementation(r, &kKdeIdle, data, nullptr);
}

void SeatRelease(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
// Serves for pointer, keyboard and touch alike. It creates no resource for the new id, so a client
// here must not ask the seat for a device.
void SeatGetNothing(wl_client*, wl_resource*, std::uint32_t) {}
const struct wl_seat_interface kSeat = {SeatGetNothing, SeatGetNothing, SeatGetNothing,
                                        SeatRelease};
void BindSeat(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
    wl_resource* r = wl_resource_create(client, &wl_seat_interface, version, id);
    wl_resource_set_implementation(r, &kSeat, nullptr, nullptr);
}

// The client's side: OnGlobal fills the watch and the seat, and the watch's callback counts into
// idles.
struct Client {
    IdleWatch watch;
    wl_seat* seat = nullptr;
    int idles = 0;
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    auto& client = *static_cast<Client*>(data);
    if (NoteIdleGlobal(client.watch, registry, name, interface, version)) return;
    if (std::strcmp(interface, wl_seat_interface.name) == 0)
        client.seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {OnGlobal, OnGlobalRemove};

TEST(IdleWatch, TakesTheFirstSignalOnOfferAndReportsOnlyIdle) {
    struct Case {
        bool ext, kde;
        IdleSignal chosen;
    };
    // The first case offers both protocols and expects the standard one to win; the second leaves
    // only KDE's.
    for (const Case& c :
         {Case{true, true, IdleSignal::ExtIdleNotify}, Case{false, true, IdleSignal::KdeIdle}}) {
        SCOPED_TRACE(IdleSignalName(c.chosen));
        FakeCompositor compositor;
        // The globals and the client are created before Run, because from then on the display
        // belongs to the compositor's thread.
        wl_global_create(compositor.display, &wl_seat_interface, 1, nullptr, BindSeat);
        if (c.ext)
            wl_global_create(compositor.display, &ext_idle_notifier_v1_interface, 1, &compositor,
                             BindExt);
        if (c.kde)
            wl_global_create(compositor.display, &org_kde_kwin_idle_interface, 1, &compositor,
                             BindKde);
        // A connected pair takes the place of a named socket, so no runtime directory is needed.
        // Each end passes to the library that receives it, fds[0] to the server and fds[1] to the
        // client.
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        ASSERT_NE(wl_client_create(compositor.display, fds[0]), nullptr);
        compositor.Run();

        wl_display* display = wl_display_connect_to_fd(fds[1]);
        ASSERT_NE(display, nullptr);
        Client client;
        wl_registry* registry = wl_display_get_registry(display);
        wl_registry_add_listener(registry, &kRegistry, &client);
        ASSERT_GE(wl_display_roundtrip(display), 0);
        // The callback gets only a pointer, so context carries the address of the counter it
        // increments.
        client.watch.onIdle = [](void* data) { ++*static_cast<int*>(data); };
        client.watch.context = &client.idles;

        std::string error;
        ASSERT_TRUE(StartIdleWatch(client.watch, client.seat, 300000, error)) << error;
        EXPECT_EQ(client.watch.signal, c.chosen);
        // Requests are answered in order, so when this returns the compositor has seen the watch's
        // request and both of its events have been dispatched here. Only then do the counts below
        // mean anything.
        ASSERT_GE(wl_display_roundtrip(display), 0);
        // The sum shows that exactly one protocol was asked, so with both on offer the other was
        // left alone.
        EXPECT_EQ(compositor.extAsked + compositor.kdeAsked, 1);
        EXPECT_EQ(compositor.timeoutAsked, 300000u);
        EXPECT_EQ(client.idles, 1);  // "idled", and nothing for "resumed"

        // The watch, the registry and the seat go while their connection is still open, and the
        // compositor's destructor runs last, at the end of the loop's body.
        StopIdleWatch(client.watch);
        wl_registry_destroy(registry);
        if (client.seat) wl_seat_destroy(client.seat);
        wl_display_disconnect(display);
    }
}

}  // namespace
