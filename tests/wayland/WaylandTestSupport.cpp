#include "WaylandTestSupport.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/input-event-codes.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace WaylandTest {

namespace {

// The program's full path, looked up on PATH; empty when it is not there.
std::string FindProgram(const std::string& AName) {
    const char* Path = std::getenv("PATH");
    std::stringstream Dirs(Path ? Path : "/usr/bin:/bin");
    std::string Dir;
    while (std::getline(Dirs, Dir, ':')) {
        const std::string Candidate = Dir + "/" + AName;
        if (access(Candidate.c_str(), X_OK) == 0) return Candidate;
    }
    return "";
}

// The command's standard output (its errors go to the test's).
std::string Output(const std::string& ACommand) {
    std::string Result;
    if (FILE* Pipe = popen(ACommand.c_str(), "r")) {
        char Chunk[4096];
        size_t Read;
        while ((Read = fread(Chunk, 1, sizeof Chunk, Pipe)) > 0) Result.append(Chunk, Read);
        pclose(Pipe);
    }
    return Result;
}

// What tools/with-weston.sh gives weston too: nothing that moves or fades.
const char* const WestonIni =
    "[core]\nshell=desktop-shell.so\nidle-time=0\n"
    "[shell]\nanimation=none\nstartup-animation=none\nclose-animation=none\nfocus-animation=none\n"
    "panel-position=none\nlocking=false\nbackground-color=0xff000000\n";

// The test seat's socket, beside the compositor's own (the module derives it
// the same way); empty when WAYLAND_DISPLAY does not say where that is.
std::string SeatSocket() {
    const char* Display = std::getenv("WAYLAND_DISPLAY");
    if (!Display || !*Display) return "";
    if (Display[0] == '/') return std::string(Display) + "-seat";
    const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!Runtime || !*Runtime) return "";
    return std::string(Runtime) + "/" + Display + "-seat";
}

// Milliseconds left until the deadline, at least 0.
int MsLeft(std::chrono::steady_clock::time_point ADeadline) {
    const auto Left =
        std::chrono::duration_cast<std::chrono::milliseconds>(ADeadline - std::chrono::steady_clock::now());
    return Left.count() > 0 ? int(Left.count()) : 0;
}

// Sends one command line to the test seat and reads its answer; empty when it
// answered "ok", else what went wrong (its error, or no answer in time).
std::string SeatCommand(const std::string& ALine, int ATimeoutMs = 5000) {
    const std::string Path = SeatSocket();
    if (Path.empty()) return "WAYLAND_DISPLAY (with XDG_RUNTIME_DIR) names no compositor socket to look beside";
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    if (Path.size() >= sizeof Address.sun_path) return "the seat's socket path is too long: " + Path;
    Path.copy(Address.sun_path, Path.size());
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
    const int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (Fd < 0) return std::string("socket: ") + strerror(errno);
    struct Closer {
        int Fd;
        ~Closer() { close(Fd); }
    } Close{Fd};
    auto Wait = [&](short AEvents) {
        pollfd Poll{Fd, AEvents, 0};
        int Ready;
        while ((Ready = poll(&Poll, 1, MsLeft(Deadline))) < 0 && errno == EINTR) {
        }
        return Ready > 0;
    };
    if (connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) < 0) {
        if (errno != EAGAIN && errno != EINPROGRESS)
            return "no test seat at " + Path + " (" + strerror(errno) + ")";
        int Error = 0;
        socklen_t Size = sizeof Error;
        if (!Wait(POLLOUT)) return "the test seat at " + Path + " takes no connection";
        if (getsockopt(Fd, SOL_SOCKET, SO_ERROR, &Error, &Size) < 0 || Error != 0)
            return "no test seat at " + Path + " (" + strerror(Error) + ")";
    }
    const std::string Line = ALine + "\n";
    if (send(Fd, Line.data(), Line.size(), MSG_NOSIGNAL) != ssize_t(Line.size()))
        return std::string("could not send to the test seat: ") + strerror(errno);
    std::string Reply;
    while (Reply.find('\n') == std::string::npos) {
        if (!Wait(POLLIN)) return "the test seat did not answer within " + std::to_string(ATimeoutMs) + " ms";
        char Chunk[256];
        const ssize_t Read = recv(Fd, Chunk, sizeof Chunk, 0);
        if (Read < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (Read <= 0) return "the test seat closed the connection without an answer";
        Reply.append(Chunk, size_t(Read));
    }
    Reply.resize(Reply.find('\n'));
    return Reply == "ok" ? "" : "the test seat said: " + Reply;
}

// Carries a command out on the test seat, or throws saying why not.
void SeatDo(const std::string& ALine) {
    if (const std::string Why = SeatCommand(ALine); !Why.empty())
        throw std::runtime_error("test seat, '" + ALine + "': " + Why);
}

// The seat module's file when it was built and is there; empty otherwise.
std::string SeatModule() {
#ifdef TOVREN_TEST_SEAT_MODULE
    if (access(TOVREN_TEST_SEAT_MODULE, R_OK) == 0) return TOVREN_TEST_SEAT_MODULE;
#endif
    return "";
}

}  // namespace

std::string MissingSeat() {
    if (std::string Why = MissingCompositor(); !Why.empty()) return Why;
    if (const std::string Why = SeatCommand("ping"); !Why.empty()) {
        const std::string Module = SeatModule();
        return "the compositor has no test seat (" + Why + "): run the tests under TOVREN_WESTON_SEAT=" +
               (Module.empty() ? std::string("/path/to/tovren-test-seat.so (not built: it needs libweston-10-dev)")
                               : Module) +
               " tools/with-weston.sh";
    }
    return "";
}

bool SeatAskedFor() {
    const char* Module = std::getenv("TOVREN_WESTON_SEAT");
    return Module && *Module && MissingCompositor().empty();
}

namespace {
// Where this process put the pointer last; nothing: parked.
std::optional<POINT> GPointer;
}  // namespace

void PointerTo(int AX, int AY) {
    SeatDo("motion " + std::to_string(AX) + " " + std::to_string(AY));
    GPointer = POINT{AX, AY};
}

void ParkPointer() {
    SeatDo("park");
    GPointer.reset();
}

bool UnderCursor(int AX, int AY) {
    // Asked once: it looks for weston on PATH, and this runs for every pixel compared.
    static const bool Seat = SeatAskedFor();
    if (!Seat && !GPointer) return false;
    // The output's lower right corner (tools/with-weston.sh's 1024 x 768) when parked.
    const POINT At = GPointer ? *GPointer : POINT{1023, 767};
    // The arrow: an image of at most 32 x 32 whose hot spot is near its top
    // left corner.
    return AX >= At.x - 8 && AX < At.x + 32 && AY >= At.y - 8 && AY < At.y + 32;
}

void Button(int AButton, bool ADown) {
    static const int Codes[] = {BTN_LEFT, BTN_MIDDLE, BTN_RIGHT};
    if (AButton < 1 || AButton > 3) throw std::invalid_argument("Button: 1 (left), 2 (middle) or 3 (right)");
    SeatDo("button " + std::to_string(Codes[AButton - 1]) + (ADown ? " 1" : " 0"));
}

void Click(int AX, int AY, int AButton) {
    PointerTo(AX, AY);
    Button(AButton, true);
    Button(AButton, false);
}

void Wheel(int ASteps) { SeatDo("wheel " + std::to_string(ASteps)); }

void Key(uint32_t AEvdevCode, bool ADown) { SeatDo("key " + std::to_string(AEvdevCode) + (ADown ? " 1" : " 0")); }

void Tap(uint32_t AEvdevCode) {
    Key(AEvdevCode, true);
    Key(AEvdevCode, false);
}

std::string MissingCompositor() {
    if (FindProgram("weston").empty())
        return "weston is not installed (tools/deps.sh installs it): the Wayland tests need it";
    const char* Display = std::getenv("WAYLAND_DISPLAY");
    if (!Display || !*Display)
        return "no Wayland compositor (WAYLAND_DISPLAY is not set): run the tests under tools/with-weston.sh";
    return "";
}

std::optional<TEvent> WaitForEvent(IEventSource& AEvents, const std::function<bool(const TEvent&)>& APredicate,
                                   int ATimeoutMs) {
    const uint64_t Deadline = Wayland::NowMs() + uint64_t(ATimeoutMs);
    for (;;) {
        TEvent Event;
        while (AEvents.PollEvent(Event))
            if (APredicate(Event)) return Event;
        const uint64_t Now = Wayland::NowMs();
        if (Now >= Deadline) return std::nullopt;
        AEvents.WaitEvents(int(std::min<uint64_t>(Deadline - Now, 50)));
    }
}

bool WaitUntil(IEventSource& AEvents, const std::function<bool()>& ACondition, int ATimeoutMs) {
    const uint64_t Deadline = Wayland::NowMs() + uint64_t(ATimeoutMs);
    while (!ACondition()) {
        TEvent Event;
        while (AEvents.PollEvent(Event)) {
        }
        if (Wayland::NowMs() >= Deadline) return false;
        AEvents.WaitEvents(50);
    }
    return true;
}

// A view's record in the scene graph reads
//   View 0 (role xdg_toplevel, PID 885, surface ID 3, top-level window 'Title' of app, 0x...):
//           position: (181, 368) -> (431, 618)
std::optional<RECT> ViewBounds(const std::string& ATitle) {
    const std::string Graph = Output("timeout 10 weston-debug scene-graph 2>/dev/null");
    const std::string Marker = "top-level window '" + ATitle + "'";
    const size_t At = Graph.find(Marker);
    if (At == std::string::npos) return std::nullopt;
    static const std::regex Position(R"(position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\))");
    std::smatch Match;
    const std::string After = Graph.substr(At);
    if (!std::regex_search(After, Match, Position)) return std::nullopt;
    return RECT{std::stoi(Match[1]), std::stoi(Match[2]), std::stoi(Match[3]), std::stoi(Match[4])};
}

bool Screenshot(TestPng::TImage& AImage) {
    // It writes wayland-screenshot-<time>.png into its working directory.
    char Template[] = "/tmp/tovren-shot-XXXXXX";
    if (!mkdtemp(Template)) return false;
    const std::filesystem::path Dir(Template);
    Output("cd '" + Dir.string() + "' && timeout 10 weston-screenshooter >/dev/null 2>&1");
    bool Read = false;
    for (const auto& Entry : std::filesystem::directory_iterator(Dir))
        if (Entry.path().extension() == ".png") Read = TestPng::ReadPng(Entry.path().string(), AImage);
    std::filesystem::remove_all(Dir);
    return Read;
}

TPrivateWeston::TPrivateWeston() {
    const std::string Weston = FindProgram("weston");
    char Template[] = "/tmp/tovren-weston-XXXXXX";
    if (Weston.empty() || !mkdtemp(Template)) return;
    FDir = Template;
    const std::string Runtime = FDir + "/runtime";
    mkdir(Runtime.c_str(), 0700);
    std::ofstream(FDir + "/weston.ini") << WestonIni;
    const std::string Name = "tovren-private";

    // Everything the child needs is made here: between fork and exec a child
    // of a threaded program may only make async-signal-safe calls.
    std::vector<std::string> Args = {
        Weston,         "--backend=headless-backend.so",   "--socket=" + Name, "--idle-time=0",
        "--use-pixman", "--config=" + FDir + "/weston.ini"};
    const std::string Seat = SeatModule();
    if (!Seat.empty()) Args.push_back("--modules=" + Seat);
    std::vector<std::string> Env;
    for (char** E = environ; *E; ++E)
        if (std::string(*E).rfind("XDG_RUNTIME_DIR=", 0) != 0 && std::string(*E).rfind("WAYLAND_", 0) != 0)
            Env.push_back(*E);
    Env.push_back("XDG_RUNTIME_DIR=" + Runtime);
    std::vector<char*> Argv, Envp;
    for (auto& A : Args) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    for (auto& E : Env) Envp.push_back(E.data());
    Envp.push_back(nullptr);
    const std::string Log = FDir + "/weston.log";
    FPid = fork();
    if (FPid == 0) {
        FILE* Out = freopen(Log.c_str(), "w", stderr);
        if (Out) dup2(STDERR_FILENO, STDOUT_FILENO);
        execve(Argv[0], Argv.data(), Envp.data());
        _exit(127);
    }
    if (FPid < 0) return;
    const std::string Socket = Runtime + "/" + Name;
    // weston loads the seat module after it made its own socket.
    const std::string Last = Seat.empty() ? Socket : Socket + "-seat";
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    struct stat Info {};
    while (std::chrono::steady_clock::now() < Deadline) {
        if (stat(Last.c_str(), &Info) == 0 && S_ISSOCK(Info.st_mode)) {
            FSocket = Socket;
            return;
        }
        if (waitpid(FPid, nullptr, WNOHANG) == FPid) {
            FPid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TPrivateWeston::~TPrivateWeston() {
    Kill();
    if (!FDir.empty()) std::filesystem::remove_all(FDir);
}

void TPrivateWeston::Kill() {
    if (FPid <= 0) return;
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
    FPid = -1;
}

}  // namespace WaylandTest
