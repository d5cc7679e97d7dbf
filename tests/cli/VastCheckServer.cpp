// The command-line check's ad server: serves VAST on a free port of 127.0.0.1, runs the game given
// after "--" with "{port}" in its arguments replaced, stops the game if it runs past the time limit,
// and writes what the server saw to OUT (JSON). Every served ad has its own number, so the check can
// tell that each impression was counted exactly once.
//
//     vast_check_server OUT SECONDS INTERSTITIAL_UNIT REWARDED_UNIT --
//         build/mowfield --ad-server http://127.0.0.1:{port}/tag/{unit} ...
//
// The interstitial unit gets an image card, the rewarded unit a short video.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/sdk/TestVideo.h"
#include "tests/engine/sdk/VastTestAdServer.h"

extern char** environ;

namespace {

using mf::test::VastTestAdServer;

std::string Numbered(const std::string& doc, const std::string& name, int n) {
    // "/t/NAME/" becomes "/t/NAME-N/" so each served ad's pings are its own.
    std::string out = doc;
    const std::string from = "/t/" + name + "/";
    const std::string to = "/t/" + name + "-" + std::to_string(n) + "/";
    for (size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size())) {
        out.replace(at, from.size(), to);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7 || std::string(argv[5]) != "--") {
        std::fprintf(stderr,
                     "usage: %s OUT SECONDS INTERSTITIAL_UNIT REWARDED_UNIT -- GAME ARGS... ({port} is replaced)\n",
                     argv[0]);
        return 2;
    }
    const std::string outPath = argv[1];
    const int seconds = std::stoi(argv[2]);
    const std::string interstitialUnit = argv[3];
    const std::string rewardedUnit = argv[4];

    std::string error;
    mf::test::TestVideoSpec spec;
    spec.width = 320;
    spec.height = 180;
    spec.fps = 10;
    spec.frames = 150;  // 15 s, as long as a house rewarded ad
    std::vector<uint8_t> video = mf::test::MakeTestVideo(spec, error);
    if (video.empty()) {
        std::fprintf(stderr, "cannot make the test video: %s\n", error.c_str());
        return 2;
    }
    const uint8_t green[3] = {60, 170, 70};
    const uint8_t yellow[3] = {250, 210, 40};

    VastTestAdServer server;
    server.Set("/m/card.png", {200, mf::test::MakeTestPng(640, 360, green, yellow), "image/png"});
    server.Set("/m/clip.webm", {200, std::string(video.begin(), video.end()), "video/webm"});
    const std::string imageDoc = mf::test::InLineDocument(
        "i", mf::test::UNPLAYABLE_MEDIA, mf::test::NonLinearCreative("i", "/m/card.png", 640, 360), "00:00:06");
    // Rewarded: a 15 s video; interstitials: a card in place of a linear the game cannot play, closable
    // once its 6 s have run.
    const std::string videoDoc =
        mf::test::InLineDocument("r", mf::test::VideoCreative("/m/clip.webm", "video/webm", 320, 180), "", "00:00:15");
    VastTestAdServer::Answer interstitial;
    interstitial.bodyFor = [imageDoc](int n) { return Numbered(imageDoc, "i", n); };
    VastTestAdServer::Answer rewarded;
    rewarded.bodyFor = [videoDoc](int n) { return Numbered(videoDoc, "r", n); };
    server.Set("/tag/" + interstitialUnit, interstitial);
    server.Set("/tag/" + rewardedUnit, rewarded);
    if (!server.Start()) {
        std::fprintf(stderr, "cannot start the ad server\n");
        return 2;
    }

    std::vector<std::string> args;
    for (int i = 6; i < argc; ++i) {
        std::string a = argv[i];
        for (size_t at = a.find("{port}"); at != std::string::npos; at = a.find("{port}")) {
            a.replace(at, 6, std::to_string(server.Port()));
        }
        args.push_back(a);
    }
    std::vector<char*> cargs;
    for (std::string& a : args) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, cargs[0], nullptr, nullptr, cargs.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", cargs[0]);
        return 2;
    }
    // A bounded wait for the game; past the limit it is stopped and the check fails.
    int status = 0;
    bool finished = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            finished = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!finished) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    server.Stop();

    std::map<std::string, int> counts;
    for (const std::string& hit : server.Hits()) ++counts[hit];
    int tagRequests = 0;
    for (const std::string& r : server.Requests()) {
        if (r.rfind("/tag/", 0) == 0) ++tagRequests;
    }
    std::ofstream out(outPath);
    out << "{\n  \"game_finished\": " << (finished ? "true" : "false") << ",\n";
    out << "  \"game_exit\": " << (finished && WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ",\n";
    out << "  \"tag_requests\": " << tagRequests << ",\n";
    // Per format ("i" interstitial, "r" rewarded): ads put on screen (their impression) and ads
    // closed (skip or closeLinear of a video, close of a card); any URL hit more than once.
    std::map<std::string, int> impressions, closed;
    int repeated = 0;
    auto endsWith = [](const std::string& s, const std::string& tail) {
        return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    for (const auto& [hit, count] : counts) {
        if (count != 1) ++repeated;
        const std::string format = hit.substr(3, 1);
        if (endsWith(hit, "/imp")) ++impressions[format];
        if (endsWith(hit, "/skip") || endsWith(hit, "/closeLinear") || endsWith(hit, "/nonLinearClose"))
            ++closed[format];
    }
    out << "  \"impressions\": " << impressions["i"] + impressions["r"] << ",\n";
    out << "  \"interstitial_impressions\": " << impressions["i"] << ",\n";
    out << "  \"rewarded_impressions\": " << impressions["r"] << ",\n";
    out << "  \"interstitials_closed\": " << closed["i"] << ",\n";
    out << "  \"rewarded_closed\": " << closed["r"] << ",\n";
    out << "  \"hits_repeated\": " << repeated << ",\n";
    out << "  \"hits\": {";
    const char* sep = "\n";
    for (const auto& [hit, count] : counts) {
        out << sep << "    \"" << hit << "\": " << count;
        sep = ",\n";
    }
    out << "\n  }\n}\n";
    return finished ? 0 : 1;
}
