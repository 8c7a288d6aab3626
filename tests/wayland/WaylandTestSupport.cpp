#include "WaylandTestSupport.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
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

}  // namespace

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
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    struct stat Info {};
    while (std::chrono::steady_clock::now() < Deadline) {
        if (stat(Socket.c_str(), &Info) == 0 && S_ISSOCK(Info.st_mode)) {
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
