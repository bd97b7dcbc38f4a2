// The saver and the desktop's own lock. Under headless sway: the real swaylock (an input
// inhibitor and an overlay surface of its own; SIGUSR1 unlocks it as a password would), with a
// virtual keyboard held open, since sway's seat has a keyboard only while one exists, and two
// outputs, so that the keyboard hops between the saver's own surfaces as each maps. Under headless
// mutter: stand-ins for GNOME's shield, KDE's locker and GNOME Shell's overview on the test's
// bus, the saver's own protocol trace saying when it shows and hides (mutter lets a plain client
// take no screenshot).
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "idle_session.h"
#include "picture_files.h"

namespace {

using idletest::Count;
using idletest::LineHelper;
using idletest::Since;
using idletest::WaitFor;
using linuxtest::ChildProcess;
using namespace std::chrono_literals;

const std::vector<std::string> kOutputs = {"HEADLESS-1", "HEADLESS-2"};
constexpr const char* kKeyboardLine = "something else holds the keyboard";
constexpr const char* kLockedEarlyLine = "the desktop locked or blanked before the saver's time";

bool EveryOutput(bool (*shows)(const linuxtest::Rgba&)) {
    for (const auto& output : kOutputs)
        if (!shows(idletest::OutputPicture(output))) return false;
    return true;
}

bool Lattice(const linuxtest::Rgba& picture) { return idletest::ShowsLattice(picture); }
bool NoLattice(const linuxtest::Rgba& picture) {
    return !picture.pixels.empty() && !idletest::ShowsLattice(picture);
}
// swaylock's colour (-c 336699) all over.
bool LockScreen(const linuxtest::Rgba& picture) {
    if (picture.pixels.empty()) return false;
    for (std::size_t p = 0; p + 3 < picture.pixels.size(); p += 4)
        if (picture.pixels[p] != 0x33 || picture.pixels[p + 1] != 0x66 ||
            picture.pixels[p + 2] != 0x99)
            return false;
    return true;
}

bool TypeKey() { return linuxtest::Run({"/usr/bin/wtype", "-s", "200", "a"}).code == 0; }

void Unlock(ChildProcess& swaylock) {
    kill(swaylock.pid(), SIGUSR1);
    EXPECT_EQ(swaylock.Wait(5s), 0) << swaylock.Err();
}

void Stop(ChildProcess& saver) {
    kill(saver.pid(), SIGTERM);
    EXPECT_EQ(saver.Wait(5s), 0) << saver.Err();
}

class SwayLock : public testing::Test {
protected:
    static void SetUpTestSuite() {
        linuxtest::Run({"/usr/bin/swaymsg", "create_output"});
        linuxtest::Run({"/usr/bin/swaymsg", "output", "HEADLESS-2", "mode", "800x600@60Hz"});
        // A keyboard for the whole group: wtype's, idle for a minute.
        keyboard = new ChildProcess({"/usr/bin/wtype", "-s", "60000"});
        std::this_thread::sleep_for(300ms);
    }
    static void TearDownTestSuite() {
        delete keyboard;
        keyboard = nullptr;
    }
    static ChildProcess* keyboard;
};
ChildProcess* SwayLock::keyboard = nullptr;

// Shown first, then locked: the saver stays above swaylock with the keyboard (the hop between its
// two surfaces as they mapped, and swaylock's map, did not take it away); the user's first key
// ends it and reveals the lock.
TEST_F(SwayLock, AKeyAfterTheLockCameHidesTheSaverAndShowsTheLock) {
    ChildProcess saver({VORTIGRID_WAYLAND_PATH, "--idle", "1"});
    ASSERT_TRUE(WaitFor([] { return EveryOutput(Lattice); }, 8.0)) << saver.Err();
    std::this_thread::sleep_for(2500ms);  // past the keyboard's 2 s
    ASSERT_TRUE(EveryOutput(Lattice)) << "taken away with the keyboard its own: " << saver.Err();

    ChildProcess swaylock({"/usr/bin/swaylock", "-c", "336699"});
    std::this_thread::sleep_for(1000ms);
    EXPECT_TRUE(EveryOutput(Lattice)) << "the lock's map took the saver away: " << saver.Err();
    ASSERT_TRUE(TypeKey());
    EXPECT_TRUE(WaitFor([] { return EveryOutput(LockScreen); }, 3.0)) << "the lock is not seen";
    EXPECT_TRUE(saver.Running());

    Unlock(swaylock);
    Stop(saver);
    EXPECT_EQ(saver.Err(), "");
}

// The idle time coming while swaylock is up: the saver maps below it without the keyboard, and is
// taken away with the line; after the unlock nothing of it is on the desktop, and it shows again
// only after a new idle spell.
TEST_F(SwayLock, ShownUnderTheLockItIsTakenAwayWithinTwoSeconds) {
    ChildProcess swaylock({"/usr/bin/swaylock", "-c", "336699"});
    ASSERT_TRUE(WaitFor([] { return EveryOutput(LockScreen); }, 5.0)) << swaylock.Err();
    ChildProcess saver({VORTIGRID_WAYLAND_PATH, "--idle", "1"});
    ASSERT_TRUE(WaitFor([&] { return Count(saver.Err(), kKeyboardLine) == 1; }, 1.0 + 4.0))
        << "not taken away: " << saver.Err();
    EXPECT_TRUE(saver.Running());

    Unlock(swaylock);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(EveryOutput(NoLattice)) << "on the desktop after the unlock";
    ASSERT_TRUE(TypeKey());  // the user back at the desk
    const auto back = idletest::Clock::now();
    ASSERT_TRUE(WaitFor([] { return EveryOutput(Lattice); }, 6.0)) << saver.Err();
    EXPECT_GE(Since(back), 0.8);
    std::this_thread::sleep_for(2500ms);
    EXPECT_TRUE(EveryOutput(Lattice)) << "taken away with the keyboard: " << saver.Err();
    Stop(saver);
    EXPECT_EQ(Count(saver.Err(), "\n"), 1) << saver.Err();
}

// One saver on the screen: a second daemon leaves with a line naming the first, a plain start
// while the first shows leaves quietly, a plain start while it waits hidden shows as usual.
TEST_F(SwayLock, OneSaverASession) {
    ChildProcess daemon({VORTIGRID_WAYLAND_PATH, "--idle", "1"});
    ASSERT_TRUE(WaitFor([] { return EveryOutput(Lattice); }, 8.0)) << daemon.Err();

    const auto second = linuxtest::Run({VORTIGRID_WAYLAND_PATH, "--idle", "30"}, {}, 10s);
    EXPECT_EQ(second.code, 1);
    EXPECT_EQ(linuxtest::LineCount(second.err), 1) << second.err;
    EXPECT_NE(second.err.find("process " + std::to_string(daemon.pid())), std::string::npos)
        << second.err;
    const auto plain = linuxtest::Run({VORTIGRID_WAYLAND_PATH, "--seed", "5"}, {}, 10s);
    EXPECT_EQ(plain.code, 0);
    EXPECT_EQ(plain.err, "");
    EXPECT_TRUE(EveryOutput(Lattice)) << "the first showing did not go on";
    EXPECT_TRUE(daemon.Running());

    ASSERT_TRUE(TypeKey());
    ASSERT_TRUE(WaitFor([] { return EveryOutput(NoLattice); }, 3.0));
    ChildProcess shown({VORTIGRID_WAYLAND_PATH, "--seed", "5"});
    EXPECT_TRUE(WaitFor([] { return EveryOutput(Lattice); }, 5.0)) << shown.Err();
    Stop(shown);
    Stop(daemon);
}

int Shows(const ChildProcess& saver) { return idletest::FullScreenShows(saver); }
int Hides(const ChildProcess& saver) { return idletest::FullScreenHides(saver); }

struct GnomeDesk {
    LineHelper desk{{REMOTE_DESKTOP_PATH}};
    LineHelper services{{DESKTOP_SERVICES_PATH}};
    GnomeDesk() {
        EXPECT_TRUE(services.WaitReady()) << services.Out();
        // mutter makes the remote desktop's devices on their first use: before the saver shows.
        EXPECT_TRUE(desk.WaitReady()) << desk.Out();
        EXPECT_TRUE(desk.Send("key 42"));
        EXPECT_TRUE(desk.Send("move 1 0"));
    }
    std::string Overview() {
        services.Send("overview");
        const std::string out = services.Out();
        const std::size_t at = out.rfind("overview ");
        return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
    }
};

const linuxtest::Environment kTrace = {{"WAYLAND_DEBUG", "client"}};

// The idle daemon on GNOME (and KDE): the overview closed before it shows, hidden when the shield
// comes, nothing shown while it is up (the line once), shown again after the unlock and a new
// idle spell; KDE's lock hides it too. A signal forged by another client changes nothing.
TEST(DesktopLock, TheIdleDaemonHidesUnderTheLockAndWaitsForTheNextIdleSpell) {
    GnomeDesk gnome;
    ChildProcess saver({VORTIGRID_WAYLAND_PATH, "--idle", "2"}, kTrace);
    ASSERT_TRUE(WaitFor([&] { return Shows(saver) == 1; }, 8.0));
    EXPECT_EQ(gnome.Overview(), "overview 0 1") << "the overview was not closed once";

    ASSERT_TRUE(gnome.services.Send("forged 1"));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Hides(saver), 0) << "a signal from another client than the shield's hid it";
    ASSERT_TRUE(gnome.services.Send("gnome 1"));
    EXPECT_TRUE(WaitFor([&] { return Hides(saver) == 1; }, 3.0)) << "the shield did not hide it";
    ASSERT_TRUE(gnome.desk.Send("key 30"));  // wakes the shield, which stays up
    EXPECT_TRUE(WaitFor([&] { return Count(saver.Err(), kLockedEarlyLine) == 1; }, 6.0));
    EXPECT_EQ(Shows(saver), 1) << "shown under the shield";
    EXPECT_NE(saver.Err().find("--idle 2"), std::string::npos);

    ASSERT_TRUE(gnome.services.Send("gnome 0"));
    ASSERT_TRUE(gnome.desk.Send("key 30"));  // the password
    const auto unlocked = idletest::Clock::now();
    ASSERT_TRUE(WaitFor([&] { return Shows(saver) == 2; }, 6.0));
    EXPECT_GE(Since(unlocked), 1.5);
    ASSERT_TRUE(gnome.services.Send("kde 1"));
    EXPECT_TRUE(WaitFor([&] { return Hides(saver) == 2; }, 3.0)) << "KDE's lock did not hide it";
    ASSERT_TRUE(gnome.desk.Send("key 30"));
    std::this_thread::sleep_for(3000ms);
    EXPECT_EQ(Shows(saver), 2);
    EXPECT_EQ(Count(saver.Err(), kLockedEarlyLine), 1) << "said more than once";
    Stop(saver);
}

// The plain saver: the lock coming ends it with 0; started under the lock it shows nothing.
TEST(DesktopLock, ThePlainSaverEndsUnderTheLock) {
    GnomeDesk gnome;
    for (const char* service : {"gnome", "kde"}) {
        SCOPED_TRACE(service);
        ChildProcess saver({VORTIGRID_WAYLAND_PATH}, kTrace);
        ASSERT_TRUE(WaitFor([&] { return Shows(saver) == 1; }, 5.0)) << saver.Err();
        ASSERT_TRUE(gnome.services.Send(std::string(service) + " 1"));
        EXPECT_EQ(saver.Wait(3s), 0);

        ChildProcess locked({VORTIGRID_WAYLAND_PATH}, kTrace);
        EXPECT_EQ(locked.Wait(5s), 0);
        EXPECT_EQ(Shows(locked), 0);
        ASSERT_TRUE(gnome.services.Send(std::string(service) + " 0"));
    }
}

// GNOME's shield is a service the bus starts on a call; a GNOME package installed on another
// desktop must start nothing, and KDE's locker is never started. A bus of the test's own, whose
// services only write down that they were started.
TEST(DesktopLock, OnlyAGnomeSessionStartsGnomesShield) {
    linuxtest::TemporaryFolder folder;
    const std::string services = folder / "services";
    std::filesystem::create_directory(services);
    for (const char* name : {"org.gnome.ScreenSaver", "org.freedesktop.ScreenSaver"}) {
        std::ofstream(services + "/" + name + ".service")
            << "[D-BUS Service]\nName=" << name << "\nExec=/bin/sh -c \"echo " << name << " >>"
            << (folder / "started") << "\"\n";
    }
    std::ofstream(folder / "bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:path="
        << (folder / "bus") << "</listen><servicedir>" << services
        << "</servicedir><policy context=\"default\"><allow send_destination=\"*\"/>"
           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    ChildProcess bus(
        {"/usr/bin/dbus-daemon", "--nofork", "--config-file=" + (folder / "bus.conf")});
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(folder / "bus"); }, 5.0)) << bus.Err();

    // The bus starts a service once while its start is pending: GNOME's session goes last.
    for (const auto& [desktop, started] : std::vector<std::pair<std::string, std::string>>{
             {"KDE", ""}, {"sway", ""}, {"ubuntu:GNOME", "org.gnome.ScreenSaver\n"}}) {
        SCOPED_TRACE(desktop);
        linuxtest::Environment session = kTrace;
        session["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (folder / "bus");
        session["XDG_CURRENT_DESKTOP"] = desktop;
        ChildProcess saver({VORTIGRID_WAYLAND_PATH}, session);
        ASSERT_TRUE(WaitFor([&] { return Shows(saver) == 1; }, 5.0)) << saver.Err();
        Stop(saver);
        EXPECT_EQ(linuxtest::ReadFile(folder / "started"), started);
    }
}

}  // namespace
