// Installs the gallery window (browser and picker) with the editor's
// dialogs; called once at start-up.
#pragma once

void InstallEditorGalleryWindow();
