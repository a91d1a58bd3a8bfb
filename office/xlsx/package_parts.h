#pragma once
// The parts of a workbook package the engine needs: which part is the
// workbook, its worksheets by name, the shared strings and the calculation
// chain, found through the package relationships.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "office/xlsx/zip_package.h"

namespace office::xlsx {

struct SheetPart {
  std::string name;  // as the workbook names it
  std::string part;  // entry name in the package
};

struct PackageParts {
  std::string workbook;       // e.g. "xl/workbook.xml"
  std::string workbook_rels;  // e.g. "xl/_rels/workbook.xml.rels"
  std::vector<SheetPart> sheets;
  std::string shared_strings;  // empty when there are none
  std::string calc_chain;      // empty when there is none
};

// Damaged for broken relationships (targets outside the package, missing
// parts); UnsupportedFormat when the package is not a workbook.
PackageParts find_package_parts(ZipPackage& zip);

// The package path a relationship target points at, relative to the folder
// of the source part ("" for the package root).  Nothing when it leaves the
// package.
std::optional<std::string> resolve_target(std::string_view source_dir, std::string_view target);

// The relationships part of a part ("xl/workbook.xml" -> "xl/_rels/workbook.xml.rels").
std::string rels_part_for(std::string_view part);

}  // namespace office::xlsx
