// The table's block of sums, formatted by the same rows as one file.
#include "cli/cli_report.h"
#include "cli/corpus.h"

Tallies TotalTallies(const CorpusTotals& totals) {
  Tallies tallies;
  tallies.counts = totals.stats;
  tallies.texts = totals.files - totals.failed;  // every file analysed fills its lines
  return tallies;
}

std::string RenderTotalTable(const CorpusTotals& totals, TableEncoding encoding) {
  return std::string(TableTextsIn(RowsEncoding(encoding)).totalHeading) + "\n" +
         RenderTable(TotalTallies(totals), encoding) + RenderFormats(totals.formats, encoding);
}
