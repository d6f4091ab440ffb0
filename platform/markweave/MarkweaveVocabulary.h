// Every element of the configuration that the compiler reads, and the model
// field the editor writes it from and reads it into. The writer and the
// reader follow this table; the tests hold both to it and the table to the
// compiler's own tag tree, so that a value the editor shows cannot miss the
// remote unnoticed.
#pragma once

#include <span>

namespace markweave {

enum class enumTagUse {
  // Written from the named field and read back into it.
  FIELD,
  // Written from the model, not read back (the model gives it itself).
  WRITTEN,
  // A list, a definition or a wrapper: it carries ids (the model's object
  // ids) and the elements below it, no value of its own.
  STRUCTURE,
  // The model has no such field: never written, so the compiler keeps its
  // default. The text says why.
  NONE,
};

struct tagTagCase {
  // Tags from the root, joined by '/'; a path ending in "/*" stands for the
  // element and everything below it.
  const char* path;
  enumTagUse use;
  // The model field and the meaning of its values, or why there is none.
  const char* field;
};

std::span<const tagTagCase> ConfigurationVocabulary();

}  // namespace markweave
