// zelvora-bench: the routines behind the command buttons, timed side by side with peer libraries
// on the same inputs. Before a routine is timed on an input, every implementation of it runs once
// and their outputs are compared; a pair that disagrees is reported and not timed, and the
// program exits with status 1.
//
//   zelvora-bench [--check-only] [--kernel=CHOICE] [google benchmark flags]
//
// --check-only runs the agreement checks on the 1 KiB inputs and times nothing. --kernel forces
// kernels as kernels::UseNamed reads them ("portable", "base64=portable,crc32=pclmul"); the
// table names the kernel of each family a routine ran.
//
// Every implementation returns a std::string built the way the routine builds its result, so
// a peer's C interface is wrapped in one allocation of the largest result and a final resize.
// Large blocks are kept in the heap between iterations (mallopt below), so that no iteration
// pays for fresh pages.

#include <benchmark/benchmark.h>

#include <iconv.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bench/PeerRoutines.h"

namespace zelvora::bench {
namespace {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;
constexpr std::size_t kSizes[] = {kKiB, kMiB, 64 * kMiB};

std::string sizeName(std::size_t size) {
  return size >= kMiB ? std::to_string(size / kMiB) + "MiB" : std::to_string(size / kKiB) + "KiB";
}

const char* kindName(Kind kind) {
  switch (kind) {
    case Kind::random:
      return "random";
    case Kind::text:
      return "text";
    case Kind::mixed:
      return "mixed";
    case Kind::korean:
      return "korean";
  }
  return "?";
}

// Korean prose in the pane code page: words of one to five Hangul syllables (lead 0xB0-0xC8,
// trail 0xA1-0xFE, some far more often than others, one in fifty an extended syllable of lead
// 0x81-0xA0 whose trail may be an ASCII letter), some with a quotation mark of row 0xA1 or a
// number, between spaces, commas and full stops, in lines of about 80 bytes ended by CR LF.
std::string makeKorean(std::mt19937_64& random, std::size_t size) {
  std::string raw;
  raw.reserve(size + 96);
  std::size_t whole = 0;  // the length of the characters that fit in `size`
  auto put = [&](std::string_view characters) {
    raw += characters;
    if (raw.size() <= size) whole = raw.size();
  };
  auto syllable = [&] {
    if (random() % 50 == 0) {
      constexpr std::string_view trails =
          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\x81\x99\xA1\xC4\xFE";
      put(std::string{static_cast<char>(0x81 + random() % 32), trails[random() % trails.size()]});
      return;
    }
    // The square of a uniform draw favours the first syllables of the table.
    const double u = static_cast<double>(random() % 10000) / 10000.0;
    const auto k = static_cast<unsigned>(u * u * 25 * 94);
    put(std::string{static_cast<char>(0xB0 + k / 94), static_cast<char>(0xA1 + k % 94)});
  };
  std::size_t lineStart = 0;
  while (raw.size() < size) {
    if (random() % 20 == 0) put(random() % 2 == 0 ? "\xA1\xB0" : "\xA1\xAE");
    for (std::size_t s = 1 + random() % 5; s > 0; --s) syllable();
    if (random() % 30 == 0) put(std::to_string(random() % 1000));
    if (raw.size() - lineStart >= 76) {
      put(".\r\n");
      lineStart = raw.size();
    } else {
      put(random() % 8 == 0 ? ", " : " ");
    }
  }
  // Spaces where a character would not fit whole.
  raw.resize(whole);
  raw.resize(size, ' ');
  return raw;
}

// The raw inputs: random bytes; printable ASCII with CR LF after every 78 characters (lines of
// 80 bytes); the mostly-ASCII text of a Korean user, that text with one word of two Hangul
// syllables of the pane code page (lead 0xB0-0xC8, trail 0xA1-0xFE) in each line; Korean prose.
std::string makeRaw(Kind kind, std::size_t size) {
  std::mt19937_64 random(0x5A656C766F + static_cast<unsigned>(kind) * 977 + size);
  if (kind == Kind::korean) return makeKorean(random, size);
  std::string raw(size, '\0');
  if (kind == Kind::random) {
    for (std::size_t i = 0; i < size; i += 8) {
      const std::uint64_t word = random();
      std::memcpy(raw.data() + i, &word, std::min<std::size_t>(8, size - i));
    }
    return raw;
  }
  std::size_t i = 0;
  std::size_t column = 0;
  while (i < size) {
    if (column == 78) {
      raw[i++] = '\r';
      if (i < size) raw[i++] = '\n';
      column = 0;
      continue;
    }
    if (kind == Kind::mixed && column == 30 && i + 4 <= size) {
      for (int syllable = 0; syllable < 2; ++syllable) {
        raw[i++] = static_cast<char>(0xB0 + random() % 25);
        raw[i++] = static_cast<char>(0xA1 + random() % 94);
      }
      column += 4;
      continue;
    }
    raw[i++] = static_cast<char>(0x20 + random() % 95);
    ++column;
  }
  return raw;
}

const std::string& raw(Kind kind, std::size_t size) {
  static std::map<std::pair<Kind, std::size_t>, std::string> cache;
  auto [it, fresh] = cache.try_emplace({kind, size});
  if (fresh) it->second = makeRaw(kind, size);
  return it->second;
}

// The inputs of one routine on one raw input, and whether its implementations agree there.
struct Prepared {
  std::vector<std::string> inputs;  // one per implementation, ours first
  std::string disagreement;         // empty when every implementation gives our output
};

std::string describeMismatch(const std::string& ours, const std::string& theirs) {
  std::size_t at = 0;
  while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at]) ++at;
  char text[160];
  std::snprintf(text, sizeof text, "lengths %zu and %zu, first difference at byte %zu", ours.size(),
                theirs.size(), at);
  return text;
}

Prepared prepare(const Routine& routine, Kind kind, std::size_t size) {
  Prepared prepared;
  const std::string& source = raw(kind, size);
  const std::string oursInput = routine.prepare ? routine.prepare(source) : source;
  std::string oursOutput;
  for (std::size_t k = 0; k < routine.impls.size(); ++k) {
    const Impl& impl = routine.impls[k];
    std::string input = impl.prepare ? impl.prepare(source) : oursInput;
    std::string output = impl.run(input);
    if (impl.normalize) output = impl.normalize(output);
    if (k == 0) {
      oursOutput = std::move(output);
    } else if (output != oursOutput && prepared.disagreement.empty()) {
      prepared.disagreement = routine.name + ": " + impl.name + " disagrees with ours on " +
                              kindName(kind) + " " + sizeName(size) + " (" +
                              describeMismatch(oursOutput, output) + ")";
    }
    prepared.inputs.push_back(std::move(input));
  }
  return prepared;
}

// Only one routine's inputs are kept at a time; the benchmarks run routine by routine.
const Prepared& prepared(std::size_t routineIndex, Kind kind, std::size_t size) {
  static std::size_t current = static_cast<std::size_t>(-1);
  static std::map<std::pair<Kind, std::size_t>, Prepared> cache;
  if (current != routineIndex) {
    cache.clear();
    current = routineIndex;
  }
  auto it = cache.find({kind, size});
  if (it == cache.end()) {
    it = cache.emplace(std::pair{kind, size}, prepare(Routines()[routineIndex], kind, size)).first;
  }
  return it->second;
}

std::vector<std::string> disagreements;

struct Key {
  std::string routine;
  Kind kind;
  std::size_t size;
  auto operator<=>(const Key&) const = default;
};
struct Figures {
  std::map<std::string, double> median, single;  // MB/s by implementation
  double of(const std::string& impl) const {
    if (const auto m = median.find(impl); m != median.end()) return m->second;
    if (const auto s = single.find(impl); s != single.end()) return s->second;
    return 0;
  }
};
std::map<Key, Figures> results;
std::map<std::string, std::pair<Key, std::string>> nameToKey;  // benchmark name -> key, impl

void timeImpl(benchmark::State& state, std::size_t routineIndex, std::size_t implIndex, Kind kind,
              std::size_t size) {
  const Prepared& p = prepared(routineIndex, kind, size);
  if (!p.disagreement.empty()) {
    if (std::find(disagreements.begin(), disagreements.end(), p.disagreement) ==
        disagreements.end()) {
      disagreements.push_back(p.disagreement);
    }
    state.SkipWithError(p.disagreement.c_str());
    return;
  }
  const std::string& input = p.inputs[implIndex];
  const auto& run = Routines()[routineIndex].impls[implIndex].run;
  for (auto _ : state) {
    std::string output = run(input);
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(input.size()));
}

// Keeps the console output and collects each benchmark's rate: the median when the runs are
// repeated, else the single run.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      if (aggregate && run.aggregate_name != "median") continue;
      const auto found = nameToKey.find(run.run_name.function_name);
      const auto rate = run.counters.find("bytes_per_second");
      if (found == nameToKey.end() || rate == run.counters.end()) continue;
      Figures& figures = results[found->second.first];
      (aggregate ? figures.median : figures.single)[found->second.second] =
          rate->second.value / 1e6;
    }
  }
};

// "base64=avx2", and more such separated by spaces, or "-" for a routine without kernels.
std::string kernelsOf(const Routine& routine) {
  std::string names;
  for (const kernels::Family family : routine.families) {
    if (!names.empty()) names += ' ';
    names += std::string(kernels::Name(family)) + "=" +
             std::string(kernels::Name(kernels::Active(family)));
  }
  return names.empty() ? "-" : names;
}

void printTable() {
  std::printf("\n%-18s %-6s %6s %10s  %-16s %10s %8s  %s\n", "routine", "input", "size",
              "ours MB/s", "best peer", "peer MB/s", "ratio", "kernels");
  for (const Routine& routine : Routines()) {
    for (Kind kind : routine.kinds) {
      for (std::size_t size : kSizes) {
        const auto found = results.find(Key{routine.name, kind, size});
        if (found == results.end()) continue;
        const Figures& figures = found->second;
        const double ours = figures.of(routine.impls[0].name);
        if (ours == 0) continue;
        std::string bestName = "-";
        double best = 0;
        for (std::size_t k = 1; k < routine.impls.size(); ++k) {
          const double peer = figures.of(routine.impls[k].name);
          if (peer > best) {
            best = peer;
            bestName = routine.impls[k].name;
          }
        }
        const std::string used = kernelsOf(routine);
        if (best > 0) {
          std::printf("%-18s %-6s %6s %10.0f  %-16s %10.0f %8.2f  %s\n", routine.name.c_str(),
                      kindName(kind), sizeName(size).c_str(), ours, bestName.c_str(), best,
                      ours / best, used.c_str());
        } else {
          std::printf("%-18s %-6s %6s %10.0f  %-16s %10s %8s  %s\n", routine.name.c_str(),
                      kindName(kind), sizeName(size).c_str(), ours, "-", "-", "-", used.c_str());
        }
      }
    }
  }
}

int checkOnly() {
  int failures = 0;
  std::size_t checked = 0;
  for (std::size_t r = 0; r < Routines().size(); ++r) {
    for (Kind kind : Routines()[r].kinds) {
      const Prepared p = prepare(Routines()[r], kind, kKiB);
      ++checked;
      if (!p.disagreement.empty()) {
        std::fprintf(stderr, "%s\n", p.disagreement.c_str());
        ++failures;
      }
    }
  }
  std::printf("%zu routine inputs checked, %d disagreements\n", checked, failures);
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace zelvora::bench

int main(int argc, char** argv) {
  using namespace zelvora::bench;
  // Freed blocks of any size go back to the heap, not to the system, so a 64 MiB result of one
  // iteration reuses the pages of the one before.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);

  // Our own flags are taken out before the benchmark library reads the rest.
  bool onlyCheck = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--check-only") {
      onlyCheck = true;
    } else if (arg.starts_with("--kernel=")) {
      if (!zelvora::kernels::UseNamed(arg.substr(9))) {
        std::fprintf(stderr, "zelvora-bench: no such kernel, or not on this CPU: %s\n", argv[i]);
        return 2;
      }
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  if (onlyCheck) return checkOnly();

  const auto& routines = Routines();
  for (std::size_t r = 0; r < routines.size(); ++r) {
    const Routine& routine = routines[r];
    for (Kind kind : routine.kinds) {
      for (std::size_t size : kSizes) {
        if (size > routine.maxSize) continue;
        for (std::size_t k = 0; k < routine.impls.size(); ++k) {
          const std::string name = routine.name + "/" + routine.impls[k].name + "/" +
                                   kindName(kind) + "/" + sizeName(size);
          nameToKey[name] = {Key{routine.name, kind, size}, routine.impls[k].name};
          benchmark::RegisterBenchmark(name.c_str(), timeImpl, r, k, kind, size)
              ->Unit(benchmark::kMicrosecond);
        }
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  printTable();
  for (const std::string& d : disagreements) std::fprintf(stderr, "DISAGREEMENT %s\n", d.c_str());
  return disagreements.empty() ? 0 : 1;
}
