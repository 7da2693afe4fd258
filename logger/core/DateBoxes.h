#pragma once

class QDateTimeEdit;

// Widens a date box to the longest date its format shows. A box takes its width from the first
// and last dates of its range, which may have one-figure days and short months, so a date such
// as "28 Dec 2025" was cut in it.
void FitDateBox(QDateTimeEdit& box);

// Writes a date box's dates as the chosen language does (the locale of that language, with the
// year in four figures) and widens the box to fit them.
void ShowDatesInLanguage(QDateTimeEdit& box, bool chinese);
