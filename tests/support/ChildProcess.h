// A program started by a test: its environment changed as asked, its standard
// error kept, its end waited for with a deadline. Killed if still running when
// the object goes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class TChildProcess {
public:
    // AEnv: NAME=VALUE to set, or NAME alone to unset.
    TChildProcess(const std::vector<std::string>& AArgs, const std::vector<std::string>& AEnv = {}) {
        // Everything the child needs is made here: between fork and exec a
        // child of a threaded program may only make async-signal-safe calls.
        std::vector<std::string> Env;
        for (char** E = environ; *E != nullptr; ++E) {
            const std::string Entry(*E);
            const std::string Name = Entry.substr(0, Entry.find('='));
            if (!Changes(AEnv, Name)) Env.push_back(Entry);
        }
        for (const std::string& E : AEnv)
            if (E.find('=') != std::string::npos) Env.push_back(E);
        std::vector<char*> Envp, Argv;
        for (std::string& E : Env) Envp.push_back(E.data());
        Envp.push_back(nullptr);
        std::vector<std::string> Args(AArgs);
        for (std::string& A : Args) Argv.push_back(A.data());
        Argv.push_back(nullptr);

        char Template[] = "/tmp/tovren-child-XXXXXX";
        const int Fd = mkstemp(Template);
        if (Fd < 0) return;
        FErrorFile = Template;
        FPid = fork();
        if (FPid == 0) {
            dup2(Fd, STDERR_FILENO);
            execve(Argv[0], Argv.data(), Envp.data());
            _exit(127);
        }
        close(Fd);
    }
    ~TChildProcess() {
        if (Running()) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
        if (!FErrorFile.empty()) unlink(FErrorFile.c_str());
    }
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    bool Started() const { return FPid > 0; }
    // Sends it a signal while it runs (SIGTERM: asks it to end).
    void Signal(int ASignal) {
        if (Running()) kill(FPid, ASignal);
    }
    bool Running() {
        Poll();
        return FPid > 0 && !FStatus;
    }
    // The wait status once it has ended within the time; nothing otherwise.
    std::optional<int> WaitFor(int ATimeoutMs) {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
        while (Running() && std::chrono::steady_clock::now() < Deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return FStatus;
    }
    std::string Errors() const {
        std::ifstream In(FErrorFile);
        std::stringstream Text;
        Text << In.rdbuf();
        return Text.str();
    }
    static bool Succeeded(int AStatus) { return WIFEXITED(AStatus) && WEXITSTATUS(AStatus) == 0; }
    static bool Failed(int AStatus) { return !Succeeded(AStatus); }

private:
    // Whether AEnv sets or unsets the variable AName.
    static bool Changes(const std::vector<std::string>& AEnv, const std::string& AName) {
        for (const std::string& E : AEnv)
            if (E.substr(0, E.find('=')) == AName) return true;
        return false;
    }
    void Poll() {
        if (FPid <= 0 || FStatus) return;
        int WaitStatus = 0;
        if (waitpid(FPid, &WaitStatus, WNOHANG) == FPid) FStatus = WaitStatus;
    }

    pid_t FPid = -1;
    std::optional<int> FStatus;
    std::string FErrorFile;
};
