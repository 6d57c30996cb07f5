// The spectra plot: one self-contained SVG document with two panels, the bedrock and surface
// pseudo-acceleration against period and Asa and Asa* against period, Te and Ts marked as
// vertical lines when they are known.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "plot/spectra_table.h"

namespace terraquake::plot {

// Appends the SVG document for `table` to `out`. `fileName` names the plotted file in the title
// (any bytes: it is made safe for XML). Values held as NaN are left out; a table without rows
// gives empty panels with a note.
//
// The markup the tests look at: each panel is a <g class="panel" id="panel-psa"> or
// id="panel-amplification"; a series is drawn as <polyline class="psa-bedrock" points="x,y ...">
// (psa-surface, asa, asa-star), a lone point as a <circle> of that class; tick labels are
// <text class="x-tick" x=".."> and <text class="y-tick" y=".."> at the exact tick position; the
// marks are <line class="mark-te"> and <line class="mark-ts">.
void renderSpectraSvg(const SpectraTable& table, const PeriodMarks& marks,
                      std::string_view fileName, std::string& out);

// As above, with the PSA-surface of each table of `overlays` drawn under the table's own curves
// as a thin light line, <polyline class="overlay-psa-surface">: the motions of a suite under
// their mean spectrum. The axes take in the overlaid values too.
void renderSpectraSvg(const SpectraTable& table, const PeriodMarks& marks,
                      std::span<const SpectraTable* const> overlays, std::string_view fileName,
                      std::string& out);

// Appends `text` as XML character data (also safe in an attribute value): & < > " ' escaped,
// control characters and bytes that do not form UTF-8 replaced by '?'.
void appendXmlText(std::string_view text, std::string& out);

}  // namespace terraquake::plot
