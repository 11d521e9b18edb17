// vxcollect: writes the network description from real servers, round after round.
#include <curl/curl.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <iostream>

#include "tools/collect_options.h"
#include "tools/collect_round.h"

namespace {

using namespace vx::collect;

// "2026-12-14 17:03:05", local time.
std::string now() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  return buf;
}

std::string joined(const std::vector<std::string>& notes) {
  std::string out;
  for (const std::string& n : notes) out += (out.empty() ? "" : "; ") + n;
  return out;
}

// Waits up to seconds for SIGINT or SIGTERM, which stay blocked and are taken here; true when one came.
bool endSignalWithin(const sigset_t& ends, int seconds) {
  const timespec wait{seconds, 0};
  for (;;) {
    const int s = sigtimedwait(&ends, nullptr, &wait);
    if (s == SIGINT || s == SIGTERM) return true;
    if (s < 0 && errno == EINTR) continue;
    return false;
  }
}

bool endSignalPending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!o.fault.empty()) {
    std::cerr << "vxcollect: " << o.fault << " (vxcollect --help shows the usage)\n";
    return 2;
  }
  if (o.help) {
    std::cout << kUsage;
    return 0;
  }
  if (o.version) {
    std::cout << "vxcollect 92.2 Rev. C (writes network descriptions of version 5 servers)\n";
    return 0;
  }
  const ConfigOutcome config = readConfig(o.config);
  if (!config.ok()) {
    std::cerr << config.fault << "\n";
    return 2;
  }
  // SIGINT and SIGTERM are taken only between rounds, so a description is never left half written.
  sigset_t ends;
  sigemptyset(&ends);
  sigaddset(&ends, SIGINT);
  sigaddset(&ends, SIGTERM);
  sigprocmask(SIG_BLOCK, &ends, nullptr);
  curl_global_init(CURL_GLOBAL_DEFAULT);

  bool stop = false;
  LocalMachine local;
  local.pauseOneSecond = [&] { stop = endSignalWithin(ends, 1) || stop; };
  Round round(config.config, local, httpFetch());
  std::string lastNotes;
  int status = 0;
  while (!stop) {
    std::vector<std::string> notes;
    const std::vector<ServerFigures> figures = round.run(notes);
    if (stop) break;
    std::string reason;
    if (!writeWhole(o.out, descriptionText(figures, o.config), reason)) {
      std::cerr << now() << " vxcollect: round failed: " << reason << "\n";
      status = 1;
    } else {
      status = 0;
      // What did not come back is told when it changes, not every round.
      const std::string text = joined(notes);
      if (!text.empty() && text != lastNotes) std::cerr << now() << " vxcollect: " << text << "\n";
      lastNotes = text;
    }
    if (o.once) break;
    stop = endSignalPending() || endSignalWithin(ends, o.everySeconds);
  }
  curl_global_cleanup();
  return o.once ? status : 0;
}
