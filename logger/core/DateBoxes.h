#pragma once

class QDateTimeEdit;

// Widens a date box to the longest date its format shows. A box takes its width from the first
// and last dates of its range, which may have one-figure days and short months, so a date such
// as "28 Dec 2025" was cut in it.
void FitDateBox(QDateTimeEdit& box);
