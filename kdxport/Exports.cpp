// The library's exported functions.
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "KdxPort.h"
#include "KdxPortApp.h"
#include "QVFDoc.h"

using namespace kdxport;

namespace {

// Gives null both for an empty text and when memory runs out, so the caller can't tell the two
// apart. The array form of new matches the delete[] in KdxPort_Free, and the extra byte carries
// the terminator.
char* CopyText(const std::string& text) {
  if (text.empty()) return nullptr;
  char* copy = new (std::nothrow) char[text.size() + 1];
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

struct tagModelCode {
  const char* name;
  int code;
  const char* job;
};

// A model listed in both tables has the same code in each. TX0600 with code 4 is found only here,
// so it converts only in dialect 2.
const tagModelCode kV2Models[] = {
    {"VLN2400", 0, "Convert to MVF"}, {"PD610", 1, "Convert to MVF"}, {"TX0600", 4, "Convert to MVF"}};
const tagModelCode kV3Models[] = {{"VLN2400", 0, "Convert to MVF"}, {"PD610", 1, "Convert to MVF"},
                                  {"VLN4500", 2, "Convert to MVF"}, {"PD640", 3, "Convert to MVF"},
                                  {"TX1700", 5, "Convert to MVF"},  {"VLN6200", 6, "Convert to MVF"},
                                  {"TX1400", 7, "Convert to JVF"}};

// Compares names exactly, case included. The result points into a static table and stays valid for
// the life of the library.
template <size_t N>
const tagModelCode* FindModel(const tagModelCode (&table)[N], const std::string& name) {
  for (const auto& m : table)
    if (name == m.name) return &m;
  return nullptr;
}

// Runs one conversion from load to write and leaves its outcome in the job state. The error text
// and reason are cleared first because the end of the function takes a non-empty one as already
// set by a step of this run.
uint8_t Convert(const char* source, const char* target, const char* model, int dialect) {
  CKdxPortApp& app = App();
  app.SetProgress(0);
  app.SetLastErrorText(std::string());
  app.SetLastReason(std::string());
  const std::string src = source ? source : "";
  const std::string dst = target ? target : "";
  const std::string modelName = model ? model : "";
  bool ok = false;
  // Why a conversion failed when no step below said so itself.
  std::string why;
  try {
    if (src.empty()) {
      why = "no legacy file was named";
    } else if (dst.empty()) {
      why = "no target file was named";
    } else {
      CQVFDoc doc;
      app.SetJobName("Load QVF");
      app.SetProgress(1);
      if (doc.Load(src)) {
        if (dialect == 1) {
          app.SetJobName("Convert to xVF");
          ok = doc.WriteXmlV1(dst);
        } else {
          // Any dialect other than 1 or 2 uses the version 3 table. With "TX0600" and dialect 3
          // nothing matches, so no writer is called and the reason ends in "XML version 3.0".
          const tagModelCode* m = dialect == 2 ? FindModel(kV2Models, modelName) : FindModel(kV3Models, modelName);
          if (m) {
            app.SetJobName(m->job);
            ok = dialect == 2 ? doc.WriteXmlV2(dst, m->code) : doc.WriteXmlV3(dst, m->code);
          } else {
            why = "the model \"" + modelName + "\" has no conversion to XML version " +
                  std::to_string(dialect) + ".0";
          }
        }
        // Keeps the reason of a failed model lookup. Model index 0 is the table's "Not supported"
        // row, whose name would tell the user nothing, so it gets its own wording.
        if (!ok && why.empty())
          why = app.GetFileModelIndex() == 0
                    ? src + " holds a configuration of a model that cannot be converted"
                    : src + " (" + app.FileModel().name + ") could not be converted";
      } else {
        // A damaged record aborts the read without a text of its own.
        why = src + ": the legacy configuration could not be read";
      }
      // Reached after failed loads and writes too. An exception skips it, and one thrown here
      // turns a finished write into a failure.
      doc.DeleteContents();
    }
  } catch (const std::exception& e) {
    // A failure of the file layer or of memory ends the conversion here.
    ok = false;
    why = e.what();
  }
  // Callers compare the exported text with the string table's, so the
  // reason is kept apart (KdxPort_GetLastReason).
  if (ok) {
    app.SetLastErrorById(IDS_SUCCESS);
    app.SetLastReason(std::string());
  } else {
    // Text and reason are filled in separately, so a step that set only one of them keeps it and
    // gets the general value for the other.
    if (app.GetLastErrorText().empty()) app.SetLastErrorById(IDS_CONVERSION_FAILED);
    if (app.GetLastReason().empty()) app.SetLastReason(why);
  }
  // Progress and job name go back to idle on both outcomes, so a polling caller must take the
  // result from the return value.
  app.SetProgress(0);
  app.SetJobName(std::string());
  return ok ? 1 : 0;
}

}  // namespace

extern "C" {

// The null model is never looked up, since dialect 1 does not use the tables.
KDXPORT_API uint8_t ZMT_QVF2XML_V_1_0(const char* source, const char* target) {
  return Convert(source, target, nullptr, 1);
}

KDXPORT_API uint8_t ZMT_QVF2XML_V_2_0(const char* source, const char* target, const char* model) {
  return Convert(source, target, model, 2);
}

KDXPORT_API uint8_t ZMT_QVF2XML_V_3_0(const char* source, const char* target, const char* model) {
  return Convert(source, target, model, 3);
}

KDXPORT_API uint8_t ZMT_XML2QVF(const char*, const char*) { return 0; }

// Copying the strings can throw when memory is short. The exception is stopped here so that it
// does not cross the C interface, and the caller gets null as for an empty text.
KDXPORT_API char* ZMT_GetLastError(void) {
  try {
    return CopyText(App().GetLastErrorText());
  } catch (...) {
    return nullptr;
  }
}

KDXPORT_API char* KdxPort_GetLastReason(void) {
  try {
    return CopyText(App().GetLastReason());
  } catch (...) {
    return nullptr;
  }
}

KDXPORT_API char* ZMT_GetJobName(void) {
  try {
    return CopyText(App().GetJobName());
  } catch (...) {
    return nullptr;
  }
}

KDXPORT_API int32_t ZMT_GetProgress(void) { return App().GetProgress(); }

// Accepts null, so a getter's result can be passed on without a test.
KDXPORT_API void KdxPort_Free(char* text) { delete[] text; }

}  // extern "C"
