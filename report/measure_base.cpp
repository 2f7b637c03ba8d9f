/*
 * Gives each reporting function a default that writes nothing and asks for no room, so a measure
 * overrides just what it reports; Block has no default.
 */
#include "report/measure_base.h"

void Measure::Json(JsonWriter& /*json*/) const {}
std::size_t Measure::JsonRoom() const { return 0; }
void Measure::Table(TextEncoding /*encoding*/, std::string& /*out*/) const {}
void Measure::Tell(std::vector<MeasureNotice>& /*notices*/) const {}
void Measure::Add(const Measure& /*one*/) {}
void Measure::TotalJson(JsonWriter& /*json*/) const {}
void Measure::TotalTable(TextEncoding /*encoding*/, std::string& /*out*/) const {}
void Measure::Details(nlohmann::json& /*details*/) const {}
