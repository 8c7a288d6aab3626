// Runs a program once and prints "WALL_US CPU_US MAXRSS_KB" of that process:
//   run_measured PROGRAM [ARGS...]
// A small launcher on purpose: a child's peak memory counts the memory of the
// process it was forked from, so the launcher must be smaller than what it runs.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: run_measured PROGRAM [ARGS...]\n", stderr);
        return 2;
    }
    timespec Start{}, End{};
    clock_gettime(CLOCK_MONOTONIC, &Start);
    const pid_t Pid = fork();
    if (Pid == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int Status = 0;
    rusage Usage{};
    if (Pid < 0 || wait4(Pid, &Status, 0, &Usage) != Pid) return 1;
    clock_gettime(CLOCK_MONOTONIC, &End);
    const long long Wall = (End.tv_sec - Start.tv_sec) * 1000000LL + (End.tv_nsec - Start.tv_nsec) / 1000;
    const long long Cpu = (Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) * 1000000LL + Usage.ru_utime.tv_usec +
                          Usage.ru_stime.tv_usec;
    std::printf("%lld %lld %ld\n", Wall, Cpu, Usage.ru_maxrss);
    return WIFEXITED(Status) && WEXITSTATUS(Status) == 0 ? 0 : 1;
}
