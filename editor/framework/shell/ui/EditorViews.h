// Puts the editor's views into every project window opened after the call.
#pragma once

void RegisterEditorViews();
