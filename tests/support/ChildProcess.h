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
        char Template[] = "/tmp/tovren-child-XXXXXX";
        const int Fd = mkstemp(Template);
        if (Fd < 0) return;
        FErrorFile = Template;
        FPid = fork();
        if (FPid == 0) {
            dup2(Fd, STDERR_FILENO);
            for (const std::string& E : AEnv) {
                const size_t Eq = E.find('=');
                if (Eq == std::string::npos)
                    unsetenv(E.c_str());
                else
                    setenv(E.substr(0, Eq).c_str(), E.substr(Eq + 1).c_str(), 1);
            }
            std::vector<char*> Argv;
            for (const std::string& A : AArgs) Argv.push_back(const_cast<char*>(A.c_str()));
            Argv.push_back(nullptr);
            execv(Argv[0], Argv.data());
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
    static bool Failed(int AStatus) { return !(WIFEXITED(AStatus) && WEXITSTATUS(AStatus) == 0); }
    static bool Succeeded(int AStatus) { return WIFEXITED(AStatus) && WEXITSTATUS(AStatus) == 0; }

private:
    void Poll() {
        if (FPid <= 0 || FStatus) return;
        int WaitStatus = 0;
        if (waitpid(FPid, &WaitStatus, WNOHANG) == FPid) FStatus = WaitStatus;
    }

    pid_t FPid = -1;
    std::optional<int> FStatus;
    std::string FErrorFile;
};
