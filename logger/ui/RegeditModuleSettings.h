#pragma once

// What Tarnwick keeps from one run to the next in the per-user settings store, under the
// application title: the language and the recent projects (section "Kestrelview_Property") and the
// main window's placement (section "Settings").

#include <QRect>
#include <QString>
#include <QStringList>

// Names the settings of every logger setting and the lock; it is not the window caption.
inline constexpr char AppTitle[] = "Talvo Kestrelview";
inline constexpr char PropertySection[] = "Kestrelview_Property";
inline constexpr char PlacementSection[] = "Settings";

// LanguageIndex from the store; English when missing or not 0 or 1.
void LoadLanguageSetting();
// False when the value could not be stored.
bool SaveLanguageSetting();

// RecentProjectCount and its entries. A count that is no number from 0 to 255 is ignored; one
// above the list's limit reads the entries the list keeps.
void LoadRecentProjects();
// The count and the used entries; entries stored beyond the count stay. False when a value could
// not be stored.
bool SaveRecentProjects();

// The main window's placement, in twips (1/1440 inch).
struct WindowPlacement {
    float Left = 1000;
    float Top = 1000;
    float Width = 6500;
    float Height = 6500;

    bool operator==(const WindowPlacement&) const = default;
};

// A value that is missing, no number or no finite one takes its default, and so does a width or
// height that is not above 0.
WindowPlacement LoadMainPlacement();
// Whether the store holds a placement at all: one of its keys has a number.
bool MainPlacementStored();
// Where the main window opens while the store holds no placement: two thirds of the screen's
// free area each way, but no less than 1024 x 700 where the screen allows, centred on it, so the
// task list, the text list and a graph have room to work in beside the panes on a small screen.
QRect FirstStartBounds(const QRect& available);
bool SaveMainPlacement(const WindowPlacement& placement);

// The shortest decimal text of a coordinate: whole twips have no decimal part.
QString PlacementText(float twips);
