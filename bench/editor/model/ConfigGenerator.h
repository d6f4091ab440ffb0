// Builds a large configuration through the IXml builder, as the XML reader
// would: devices x pages x buttons, several actions per button, a share of
// alias actions and many image uses over fewer distinct images, some of
// them byte-identical files.
#pragma once

#include <filesystem>

class CDataManager;

struct GeneratorShape {
  int devices = 40;
  int pagesPerDevice = 20;
  int buttonsPerPage = 60;
  int actionsPerButton = 4;
  int aliasPercent = 10;
  int imageUses = 2000;
  int distinctImages = 800;
  int duplicateImages = 200;
  // Buttons of this size (0: none given, as an older file has them).
  int buttonWidth = 0;
  int buttonHeight = 0;
};

// Writes the image files the configuration names (distinct ones, then the
// byte-identical duplicates) into folder/Bitmaps.
void WriteGeneratorImages(const std::filesystem::path& folder, const GeneratorShape& shape);

// Feeds the configuration to the builder. PostLoad is the caller's.
void BuildGeneratedConfiguration(CDataManager& m, const std::filesystem::path& folder,
                                 const GeneratorShape& shape);
