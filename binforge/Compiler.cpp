/*
 * Runs one compile from the checked arguments to the written binary and offers it through a C
 * interface. RunJob fills a registry from the document, runs the link passes, builds the image in
 * memory and only then writes it, so a failure in an earlier step leaves the output untouched.
 * Errors gather in the registry, and their text decides whether the job succeeded. The C functions
 * run one job at a time and keep its error and omission texts in shared strings, which callers
 * fetch as copies of their own.
 */
#include "Compiler.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <thread>

#include "BinForge.h"
#include "ImageOptimiser.h"
#include "LinkPasses.h"
#include "TagHandlers.h"
#include "registry/Registry.h"

namespace binforge {

namespace {

constexpr const char* kFontMappingKey = "Software\\Norvell\\TaviroEdit Rizavarezazo";
constexpr size_t kFontMappingBuffer = 8192;

// Raises the letters a to z of the given id and compares them with the upper-case table,
// independent of the locale. "vln6200" matches; an id with a trailing blank fails on its length.
bool KnownProduct(std::string_view id) {
  static constexpr std::string_view kProducts[] = {"VLN6200", "VLN6100", "TX1400"};
  for (std::string_view p : kProducts) {
    if (p.size() != id.size()) continue;
    bool same = true;
    for (size_t i = 0; i < p.size(); ++i) {
      char c = id[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != p[i]) same = false;
    }
    if (same) return true;
  }
  return false;
}

// Leaves one core to the thread that reads the document and asks for two workers at most: 1 core
// gives 0, 2 give 1 and 8 give 2. An unknown core count is reported as 0 and also gives 0.
unsigned ImageWorkers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 1 ? std::min(cores - 1, 2u) : 0u;
}

// Takes the first name that has a text and is not empty; without one the report shows the number
// alone.
std::string NameOf(const IRCode& c) {
  for (const String* s : c.names)
    if (s && s->hasText() && !s->text().empty()) return s->text();
  return {};
}

// Pictures the store could not convert and IR codes without a signal, in
// the order of their numbers, so that the report reads the same each time.
std::vector<std::string> Omissions(ObjectRegistry& registry) {
  std::vector<std::pair<uint32_t, std::string>> pictures, codes;
  for (CFObject* o : registry.List(Kind::Image)) {
    auto* b = dynamic_cast<Bitmap*>(o);
    // A picture that was never loaded is not reported, only one that was loaded and then left out.
    if (!b || !b->loaded || !b->Omitted()) continue;
    const std::string file = std::filesystem::path(b->path).filename().string();
    char head[64];
    std::snprintf(head, sizeof head, "Picture %u", b->getXmlId());
    pictures.emplace_back(b->getXmlId(), std::string(head) +
                                             (file.empty() ? "" : " (" + file + ")") +
                                             " is left out: " + b->problem);
  }
  for (CFObject* o : registry.List(Kind::Action)) {
    auto* c = dynamic_cast<IRCode*>(o);
    // Database codes are skipped because they refer to a code by ids and do not hold one of their
    // own.
    if (!c || c->isDb() || !c->code.empty()) continue;
    const std::string name = NameOf(*c);
    char head[64];
    std::snprintf(head, sizeof head, "IR code %u", c->getXmlId());
    codes.emplace_back(
        c->getXmlId(),
        std::string(head) + (name.empty() ? "" : " \"" + name + "\"") +
            " sends nothing: " + (c->codeProblem ? *c->codeProblem : "it holds no code"));
  }
  std::vector<std::string> out;
  for (auto* list : {&pictures, &codes}) {
    // The pairs sort by number first, so picture 9 comes before picture 10, which sorting the
    // finished lines would reverse. All pictures come before all codes.
    std::sort(list->begin(), list->end());
    for (auto& [id, line] : *list) out.push_back(std::move(line));
  }
  return out;
}

}  // namespace

// A missing setting is no error: the compile goes on with an empty mapping.
FontMapping ReadFontMappingSetting() {
  registry::CRegistry reg(registry::CRegistry::DefaultFile());
  std::string value;
  if (reg.ReadText(kFontMappingKey, "FontMapping", value) != registry::RegResult::Ok) return {};
  // The setting was read into a fixed buffer: a longer value was not used.
  if (value.size() >= kFontMappingBuffer) return {};
  return ParseFontMapping(value);
}

std::filesystem::path ProgramFolder() {
  std::vector<char> buf(4096);
  // readlink adds no terminating zero, so the path is built from the returned length. If the link
  // cannot be read, the result is an empty path.
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  const std::filesystem::path exeDir =
      std::filesystem::path(std::string(buf.data(), static_cast<size_t>(n))).parent_path();
  // Installed programs lie in <prefix>/bin, their data in <prefix>/share/kelvora-plus.
  std::error_code ec;
  const std::filesystem::path shared = exeDir.parent_path() / "share" / "kelvora-plus";
  // A Sounds folder beside the program wins over the shared one. For /opt/x/bin/prog the second
  // place is under /opt/x/share. The error_code forms keep a failed lookup from throwing.
  if (!std::filesystem::exists(exeDir / "Sounds", ec) &&
      std::filesystem::exists(shared / "Sounds", ec))
    return shared;
  return exeDir;
}

JobResult RunJob(const char* xmlPath, const char* outputPath, const char* productId, int dumpText,
                 std::atomic<int>* progress, const std::filesystem::path* programFolder) {
  JobResult result;
  // The product is checked before the paths, so with both wrong the caller hears about the
  // product. Both checks come before anything is read.
  if (!productId || !KnownProduct(productId)) {
    result.error = "Unsupported ProductID";
    return result;
  }
  if (!xmlPath || !*xmlPath || !outputPath || !*outputPath) {
    result.error = "Incorrect Inputs";
    return result;
  }
  const std::filesystem::path output(outputPath);

  ObjectRegistry registry(progress);
  std::unique_ptr<TagHandler> tree = BuildTagTree();
  registry.SetFontMapping(ReadFontMappingSetting());
  // The process's current folder is left alone: the document's relative names are
  // resolved against its own folder.
  std::error_code ec;
  registry.SetBaseFolder(std::filesystem::absolute(xmlPath, ec).parent_path());

  registry.SetProgramFolder(programFolder ? *programFolder : ProgramFolder());
  // Its colour diffusion runs on from image to image within this compile only.
  // Pictures are converted on other cores while the document is read.
  PngOptimiser optimiser(ImageWorkers());
  // The loader must be in place before parsing starts, since pictures are converted while the
  // document is being read.
  registry.SetImageLoader(&optimiser);
  // Each step runs only if the one before it succeeded. A failed step is not reported here: its
  // message is expected in the registry.
  if (ParseConfiguration(xmlPath, *tree, registry) && RunLinkPasses(registry)) {
    registry.SetDumpFlag(dumpText != 0);
    StoreOutput out;
    if (BuildImage(registry, registry.GetDumpFlag(), out)) {
      std::string reason;
      // The image is written first and the dump only after that worked, so a dump is not written
      // for an image that could not be stored.
      if (!WriteFileAtomically(output, out.image.data(), out.image.size(), &reason)) {
        registry.RecordError("Could not correctly write %s: %s\n", outputPath, reason.c_str());
      } else {
        if (registry.GetDumpFlag()) {
          // A dump that cannot be written changes nothing else.
          WriteFileAtomically(DumpPathFor(output), out.dump.data(), out.dump.size());
        }
        result.layout = out.layout;
      }
    }
  }
  result.error = registry.GetErrorText();
  // Success is judged by the error text alone. A step that gives up must therefore record an
  // error, or the job would count as done.
  result.ok = result.error.empty();
  // Must run while the registry is alive, because it walks the registry's records; the lines it
  // returns are independent strings.
  if (result.ok) result.omissions = Omissions(registry);
  return result;
}

namespace {

std::mutex g_jobMutex;    // one compile at a time
// Separate from the job lock so that the texts can be fetched during a running compile without
// waiting for it to end.
std::mutex g_errorMutex;  // guards g_lastError and g_omissions
std::string g_lastError;
std::string g_omissions;
std::atomic<int> g_progress{0};

}  // namespace

}  // namespace binforge

extern "C" {

BINFORGE_API bool BinForge(const char* xmlPath, const char* outputPath, const char* productId,
                           int dumpText) {
  using namespace binforge;
  std::lock_guard<std::mutex> job(g_jobMutex);
  JobResult r;
  try {
    // Exceptions must not leave a C function, so they become error text here. The assignment does
    // not happen when the job throws, which leaves the layout and omissions of the result empty.
    r = RunJob(xmlPath, outputPath, productId, dumpText, &g_progress);
  } catch (const std::exception& e) {
    r.ok = false;
    r.error = std::string("The compile failed: ") + e.what() + "\n";
  }
  // Reached after a caught exception as well, so the progress does not stay at its last value.
  g_progress.store(0);
  std::lock_guard<std::mutex> lock(g_errorMutex);
  // Both texts change under one lock and are replaced by each compile, so they describe the one
  // that ended last. With several callers, a text fetched later may belong to another caller's
  // job.
  g_lastError = r.error;
  g_omissions.clear();
  for (const std::string& line : r.omissions) g_omissions += line + "\n";
  return r.ok;
}

BINFORGE_API char* BinForge_GetError(void) {
  std::lock_guard<std::mutex> lock(binforge::g_errorMutex);
  const std::string& e = binforge::g_lastError;
  // Taken with malloc to match the free in BinForge_FreeText. The extra byte is for the
  // terminating zero, so an empty text still gives a valid string.
  char* copy = static_cast<char*>(std::malloc(e.size() + 1));
  if (copy) std::memcpy(copy, e.c_str(), e.size() + 1);
  return copy;
}

BINFORGE_API char* BinForge_GetOmissions(void) {
  std::lock_guard<std::mutex> lock(binforge::g_errorMutex);
  const std::string& e = binforge::g_omissions;
  char* copy = static_cast<char*>(std::malloc(e.size() + 1));
  if (copy) std::memcpy(copy, e.c_str(), e.size() + 1);
  return copy;
}

BINFORGE_API void BinForge_FreeText(char* text) { std::free(text); }

// Reads an atomic and takes no lock, so a call does not wait for the running compile.
BINFORGE_API int BinForge_GetProgress(void) { return binforge::g_progress.load(); }

}  // extern "C"
