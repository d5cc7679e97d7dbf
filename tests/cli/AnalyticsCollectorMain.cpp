// analytics_test_collector OUT SECONDS -- PROGRAM ARGS...
// Runs a test analytics collector on a free port of 127.0.0.1, runs PROGRAM with "{PORT}" in its
// arguments replaced by that port, and when it ends writes what the collector accepted to OUT, one event a
// line: "<event> <level_number> <JSON type of level_number>", then a "problem: ..." line for anything
// malformed or sent twice. Exits with the program's exit code; a program still running after SECONDS is
// killed (exit 124), so the check never hangs.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestCollector.h"

int main(int argc, char** argv) {
    using namespace std::chrono;
    if (argc < 5 || std::string(argv[3]) != "--") {
        std::fprintf(stderr, "usage: %s OUT SECONDS -- PROGRAM ARGS...\n", argv[0]);
        return 2;
    }
    const std::string outPath = argv[1];
    const int seconds = std::stoi(argv[2]);
    const char* key = std::getenv("TEST_COLLECTOR_KEY");
    mf::test::TestCollector collector(key ? key : "");
    if (!collector.Up()) {
        std::fprintf(stderr, "analytics_test_collector: cannot listen on 127.0.0.1\n");
        return 2;
    }
    std::vector<std::string> args;
    for (int i = 4; i < argc; ++i) {
        std::string a = argv[i];
        const size_t at = a.find("{PORT}");
        if (at != std::string::npos) a.replace(at, 6, std::to_string(collector.Port()));
        args.push_back(a);
    }
    std::vector<char*> cargs;
    for (auto& a : args) cargs.push_back(a.data());
    cargs.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        execv(cargs[0], cargs.data());
        std::perror("analytics_test_collector: exec");
        _exit(127);
    }
    int status = 0;
    int exitCode = 0;
    const auto end = steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (steady_clock::now() >= end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            std::fprintf(stderr, "analytics_test_collector: %s ran past %d s and was killed\n", cargs[0], seconds);
            exitCode = 124;
            break;
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
    collector.Down();

    std::ofstream out(outPath);
    std::set<std::string> ids;
    for (const auto& e : collector.Events()) {
        const auto& n = e.properties.contains("level_number") ? e.properties["level_number"] : nlohmann::json();
        out << e.event << ' ' << n.dump() << ' ' << (n.is_number_integer() ? "integer" : n.type_name()) << '\n';
        if (!ids.insert(e.messageId).second) out << "problem: message id " << e.messageId << " arrived twice\n";
    }
    for (const std::string& p : collector.Problems()) out << "problem: " << p << '\n';
    return exitCode;
}
