/*
 * Loads the download library at run time and fills a table with four function pointers looked up
 * by name. Binding is all or nothing: one missing symbol unloads the library and resets the table.
 * The pointers hold until UnbindDownloadLibrary closes the handle.
 */
#include "CarryonLibrary.h"

#include <dlfcn.h>

bool BindDownloadLibrary(const std::filesystem::path& file, tagDownloadLibrary& library) {
  library = tagDownloadLibrary();
  // A bare file name would make dlopen search the system's folders.
  const std::filesystem::path path =
      file.has_parent_path() ? file : std::filesystem::path(".") / file;
  // RTLD_NOW resolves the library's own undefined symbols here, so an unmet one fails the bind and
  // not a later call.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return false;
  library.handle = handle;
  library.startSession =
      reinterpret_cast<StartDownloadSessionFn>(::dlsym(handle, "StartDownloadSession"));
  library.closeSession =
      reinterpret_cast<CloseDownloadSessionFn>(::dlsym(handle, "CloseDownloadSession"));
  library.download =
      reinterpret_cast<DownloadConfigurationFileFn>(::dlsym(handle, "DownloadConfigurationFile"));
  library.getProgress =
      reinterpret_cast<GetActivityProgressFn>(::dlsym(handle, "GetActivityProgress"));
  if (!library.startSession || !library.closeSession || !library.download || !library.getProgress) {
    UnbindDownloadLibrary(library);
    return false;
  }
  return true;
}

void UnbindDownloadLibrary(tagDownloadLibrary& library) {
  if (library.handle) ::dlclose(library.handle);
  library = tagDownloadLibrary();
}
