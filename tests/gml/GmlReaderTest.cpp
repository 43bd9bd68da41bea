// Reading GML files of planning objects: coordinate texts, geometry elements, the feature types and
// their attributes, and files that must fail cleanly.
#include "gml/GmlTestFiles.h"
#include "support/EntityBomb.h"

#include "plankat/gml/import/GmlFile.h"
#include "plankat/gml/import/ImportSettings.h"
#include "plankat/gml/import/MemberSpool.h"
#include "plankat/support/XmlDocument.h"
#include "plankat/support/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace Plankat;
using namespace GmlTest;

namespace {

// The message of the error that reading the file raises, or "" when it loads.
std::string LoadError(TGmlFile& aFile)
{
    // Only exceptions of type Exception become a message here; an exception of any other type
    // escapes and fails the calling test on its own.
    try {
        aFile.Load();
    } catch (const Exception& e) {
        return e.what();
    }
    // An empty result is the success signal, so callers compare against "" to check that the file
    // loaded.
    return {};
}

} // namespace

TEST(GmlCoordinates, TuplesClosednessAndMessages)
{
    // Each case gives the coordinate text, the number of tuples and the closedness expected on
    // success, and the exact message expected on failure, where an empty Error means the text must
    // parse.
    struct TCase {
        const char* Text;
        size_t Count;
        bool Closed;
        const char* Error;
    } cases[] = {
        {"1,2 3,4", 2, false, ""},
        {"  1.5,2 3,4 1.5,2\n", 3, true, ""},
        {"0.123456789,1 2,2 0.123456788,1", 3, false, ""},
        {"1,2,7 3,4,8", 2, false, ""},
        {"1,2", 0, false, "Ошибка парсинга значения \"1,2\""},
        {"", 0, false, "Ошибка парсинга значения \"\""},
        {"1,2  3,4", 0, false, "Ошибка парсинга значения \"\""},
        {"1,2 3;4", 0, false, "Ошибка парсинга значения \"3;4\""},
        {"1,2 a,4", 0, false, "Ошибка конвертирования строкового поля \"a\" в вещественное число"},
        {"1,2 3,", 0, false, "Ошибка конвертирования строкового поля \"\" в вещественное число"},
    };
    // Tracing the cases: "1,2 3,4" gives two tuples; surrounding blanks and a newline are dropped,
    // and equal first and last tuples make a list closed. Tuples that differ by 1e-9 do not close
    // it. A third value per tuple is ignored. A single tuple, an empty text, a doubled space
    // (which yields an empty tuple), a tuple without a comma, or a non-number each raise the
    // message quoted in the table.
    for (const TCase& c : cases) {
        TCoordinateList list;
        std::string error;
        // Only EConvertError is caught, so a parse failure of any other type aborts the test
        // instead of producing a compared message.
        try {
            list.LoadFromText(c.Text);
        } catch (const EConvertError& e) {
            error = e.what();
        }
        // The message must match character for character, and the streamed text names the failing
        // case in the output.
        EXPECT_EQ(error, c.Error) << c.Text;
        // The count and closedness are only meaningful when Error is the empty string, that is,
        // when the parse is expected to succeed.
        if (!*c.Error) {
            EXPECT_EQ(list.Items.size(), c.Count) << c.Text;
            EXPECT_EQ(list.IsClosed(), c.Closed) << c.Text;
        }
    }
    // Checks the parsed values directly: "-2e3" uses exponent notation and reads as -2000, and the
    // third value 5 of the second tuple is dropped, leaving (3, 4).
    TCoordinateList list;
    list.LoadFromText("1.25,-2e3 3,4,5");
    EXPECT_EQ(list.Items[0].X, 1.25);
    EXPECT_EQ(list.Items[0].Y, -2000.0);
    EXPECT_EQ(list.Items[1].X, 3.0);
    EXPECT_EQ(list.Items[1].Y, 4.0);
    // Inside a coordinate text the comma splits X from Y, but GmlStrToFloat alone treats it as the
    // decimal point, so "12,5" reads as 12.5.
    EXPECT_EQ(GmlStrToFloat("12,5"), 12.5) << "a comma is a decimal separator outside coordinate tuples";
}

TEST(GmlFeatureTypes, TableAndFactory)
{
    // Collecting names in a set makes duplicates visible, since the set's size counts only
    // distinct names.
    std::set<std::string_view> names;
    for (const TFeatureType& t : FeatureTypes()) {
        names.insert(t.Name);
        // GeometryTypes is a bit set of accepted kinds, so zero would mean a type that can never
        // carry geometry.
        EXPECT_NE(t.GeometryTypes, 0) << t.Name;
        // Pointer equality shows that lookup returns the very table entry that FeatureTypes()
        // yields, not a copy of it.
        EXPECT_EQ(FindFeatureType(t.Name), &t);
    }
    // There are 96 distinct names; the next test checks that the table has exactly that many
    // entries.
    EXPECT_EQ(names.size(), 96u);
    const TFeatureType* hydro = FindFeatureType("Hydro");
    ASSERT_TRUE(hydro);
    // Hydro is the only row of the format table listing all four kinds, so each bit is checked
    // separately.
    for (TGmlGeometryType kind : {TGmlGeometryType::gtPoint, TGmlGeometryType::gtPolygon, TGmlGeometryType::gtLineString, TGmlGeometryType::gtCurve})
        EXPECT_TRUE(Contains(hydro->GeometryTypes, kind));
    // Heritage is listed with point only. Its lookup is dereferenced unchecked, so it must exist.
    EXPECT_FALSE(Contains(FindFeatureType("Heritage")->GeometryTypes, TGmlGeometryType::gtPolygon));
    // Lookup is case-sensitive: the lower-case spelling finds nothing and yields nullptr.
    EXPECT_EQ(FindFeatureType("hydro"), nullptr) << "names are compared exactly";
    // An unknown type name makes CreateFeatureMember throw an Exception that quotes the name;
    // FAIL() is reached only if nothing is thrown.
    try {
        CreateFeatureMember("Building");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Не определен класс \"Building\"");
    }
}

// The feature types as the exchange format defines them: element, geometry kinds, attribute elements
// besides GLOBALID and CLASSID in reading order.
const char* const cFeatureTypeTable = R"(
FunctionalZone: polygon: FZ_MFSTP, FZ_ODSTP, FZ_INGSTP, FZ_TRSTP, FZ_SHSTP, FZ_RECSTP, FZ_ORECSTP, AREA, INFO_OBJ, CONSTR_DEN, BLD_HEIGHT, POP_DEN, POPULATION, HZRD_CLASS, OTHER, EVENT_TIME, STATUS, REG_STATUS
AdmBorder: line: SOURCE, STATUS_ADM
AdmeRF: polygon: NAME, POPULATION, SOURCE
AdmeSRF: polygon: NAME, TYPE_SUBJ, POPULATION, SOURCE
AdmeMO: polygon: NAME, OKTMO, POPULATION, SOURCE, STATUS_ADM
AdmeNP: polygon: NAME, OKTMO, SETTL_LVL, SETTL_TYPE, POPULATION, SOURCE, STATUS_ADM
Education: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, NAME_UNIT, EDU_STYPE, EDU_SDTYPE, SCI_TYPE, PRG_TYPE, EDU_TUNIT, CAPACITY, BLD_AREA, WRK_COUNT, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
Culture: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, CU_TYPE, CLB_TYPE, ENT_TYPE, LB_STOCK, CAPACITY, BLD_AREA, EXB_AREA, WRK_COUNT, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
Sport: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, AF_TYPE, SP_AREA, POOL_AREA, SPS_AREA, CAPACITY, WRK_COUNT, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
Health: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, MD_STYPE, AMB_TYPE, MST_TYPE, SU_TYPE, MSD_TYPE, MC_TYPE, CAPACITY_S, CAPACITY24, CAPACITY, NUM_CARS, BLD_AREA, WRK_COUNT, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
Social: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, ST_STYPE, SP_STYPE, SSAH_STYPE, USA_STYPE, CAPACITY, PERSON_PH, PERSON_PD, BLD_AREA, WRK_COUNT, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
Recreation: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, HOT_STYPE, SAF_STYPE, CHI_STYPE, AL_STYPE, CAPACITY, PERSON_PD, ONE_TIME, BOAT_COUNT, SEAT_COUNT, SEASON, WRK_COUNT, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
Resort: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, RES_STYPE, CAPACITY, PERSON_PD, BLD_AREA, WRK_COUNT, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
AuthorityService: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, AB_STYPE, CR_STYPE, TRD_STYPE, RS_STYPE, PU_STYPE, BLD_AREA, TRD_AREA, TRD_COUNT, CAPACITY, WRK_COUNT, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
Public: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, TPARK_TYPE, PKIO_TYPE, PED_TYPE, AQ_STYPE, SP_AREA, CAPACITY, SEASON, WRK_COUNT, FUNCTION, EVENT_TIME, SOURCE, STATUS, REG_STATUS
Manufacturing: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, MAIN_ACTIV, ADD_ACTIV, MP_TYPE, WRK_COUNT, HZRD_CLASS, HZRD_CAT, BENT_TYPE, DANGER_OBJ, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
Agriculture: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, MAIN_ACTIV, ADD_ACTIV, MAIN_TYPE, STORE_TYPE, OTH_POBJ, CAPACITY, WRK_COUNT, HZRD_CLASS, HZRD_CAT, BENT_TYPE, DANGER_OBJ, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
ServiceFacility: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, SERV_STYPE, MAIN_ACTIV, ADD_ACTIV, LOT_SIZE, BLD_AREA, WRK_COUNT, HZRD_CLASS, HZRD_CAT, BENT_TYPE, DANGER_OBJ, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
WasteFacility: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, ORO_NUMBER, ORO_TYPE, ORO_STYPE, RECYC_TYPE, BUR_TYPE, WRK_COUNT, HZRD_CLASS, HZRD_CAT, DANGER_OBJ, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
RailwayLine: line, curve: NUMBER, NAME, CAT_RR, EL_SUPPLY, TRACK_TYPE, NUM_TRACKS, CAPACITY, SUBURBAN_TR, COMPL_NAME, DANGER_OBJ, NUM_TC, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
RailwayFacility: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, USING_TYPE, RST_TYPE, RST_CLASS, RFO_TYPE, CAPACITY, SUBURBAN_TR, FREIGHT, PASS_TRAIN, CARGO_TRAIN, COMPL_NAME, DANGER_OBJ, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
Road: line, curve: NUMBER, NAME, USING_TYPE, CAT_EXIST, CAT_PLAN, ROAD_ID, SURFACE_EXIST, SURFACE_PLAN, REG_RDTYPE, TIME_LTYPE, RDWIN_TYPE, RDWIN_CAT, COMPL_NAME, NUM_TC, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
Street: line, curve: NUMBER, NAME, ADDRESS, STR_R_TYPE, STR_L_TYPE, SURFACE_EXIST, SURFACE_PLAN, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
StreetV: line, curve: NUMBER, NAME, ADDRESS, STR_TYPE, SURFACE_EXIST, SURFACE_PLAN, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
TranspLogisticObj: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, GROUND_POS, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
PublicTransportObj: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, CAPACITY, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
PublicTransportService: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, CAPACITY, DANGER_OBJ, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
AutoService: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, GAS_ST_TYPE, FUEL_COUNT, POST_COUNT, PRKNG_TYPE, PRKNG_LVL, PRKNG_TIME, PRKNG_FLS, CAPACITY, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
PublicTransportLine: line, curve: NUMBER, NAME, GROUND_POS, DANGER_OBJ, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
PublicTransportStops: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, STOP_TYPE, GROUND_POS, DANGER_OBJ, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
AirTransportObj: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, AVIA_TYPE, CAPACITY, FREIGHT, LAND_TYPE, RWY_CLASS, COMPL_NAME, DANGER_OBJ, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
WaterTransportObj: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, PASS_TERM, FERRY_CRGT, FERRY_MVT, YATCH_CLS, CAPACITY, SH_CAPACITY, FREIGHT, COMPL_NAME, DANGER_OBJ, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
WaterWays: line, curve: NUMBER, NAME, UPPER_BND, LOWER_BND, WAYLENGHT, COMPL_NAME, NUM_TC, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
CustomControl: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, INT_TRN_T, INT_TRF_T, CTM_TIME_T, CTM_USE_T, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
TransportObj: point, polygon, line: NUMBER, NAME, OKTMO, ADDRESS, BRIDGE_T, TUNNEL_T, CROSSP_T, CROSSR_T, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
ElectricPowerStation: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, FUEL_TYPE, POWER_TYPE, WEAR_PRCNT, FACT_USE, ELECT_POWER, HEAT_POWER, HZRD_CAT, SZZ_SIZE, DANGER_OBJ, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
ElectricTransformer: point, polygon: NUMBER, NAME, DISP_NUM, OKTMO, ADDRESS, VOLTAGE, CURRENT, GROUND_POS, DANGER_OBJ, WEAR_PRCNT, FACT_USE, POWER, AMOUNT, SZZ_SIZE, ZONE_SIZE, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
ElectricLine: line, curve: NUMBER, NAME, VOLTAGE, CURRENT, PL_TYPE, DANGER_OBJ, LENGTH, WEAR_PRCNT, FEATURE_LEP, SZZ_SIZE, ZONE_SIZE, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
Pipeline: line, curve: NUMBER, NAME, PLINE_TYPE, LENGTH, WEAR_PRCNT, PLINE_CNT, D_PLINE, CAT_MAIN, PRESSURE, SZZ_SIZE, ZONE_SIZE, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
GasFacility: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, GROUND_POS, WEAR_PRCNT, FACT_USE, OUTPUT, HZRD_CAT, SZZ_SIZE, ZONE_SIZE, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
GasPipeline: line, curve: NUMBER, NAME, PLINE_TYPE, LENGTH, WEAR_PRCNT, PLINE_CNT, D_PLINE, CAT_DISTR, PRESSURE, SZZ_SIZE, ZONE_SIZE, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
OilFacility: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, GROUND_POS, WEAR_PRCNT, FACT_USE, OUTPUT, VOLUME, HZRD_CAT, SZZ_SIZE, ZONE_SIZE, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
OilPipeline: line, curve: NUMBER, NAME, PLINE_TYPE, LENGTH, WEAR_PRCNT, PLINE_CNT, D_PLINE, PRESSURE, SZZ_SIZE, ZONE_SIZE, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
ThermalFacility: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, FUEL_TYPE, GROUND_POS, WEAR_PRCNT, FACT_USE, ELECT_POWER, HT_POWER, HZRD_CAT, SZZ_SIZE, ZONE_SIZE, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
ThermalPipeline: line, curve: NUMBER, NAME, PLINE_TYPE, LENGTH, WEAR_PRCNT, D1_PLINE, D2_PLINE, D3_PLINE, D4_PLINE, ZONE_SIZE, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
WaterFacility: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, WATER_STYPE, GROUND_POS, WEAR_PRCNT, FACT_USE, OUTPUT, SIZE_ZSO_1, SIZE_ZSO_2, SIZE_ZSO_3, ZONE_SIZE, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
WaterPipeline: line, curve: NUMBER, NAME, PLINE_TYPE, LENGTH, WEAR_PRCNT, PLINE_CNT, D_PLINE, ZONE_SIZE, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
SewerFacility: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, GROUND_POS, WEAR_PRCNT, FACT_USE, OUTPUT, SNOW_TYPE, HZRD_CAT, SZZ_SIZE, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
SewerPipeline: line, curve: NUMBER, NAME, PLINE_TYPE, LENGTH, WEAR_PRCNT, PLINE_CNT, D_PLINE, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
TelecomFacility: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, WEAR_PRCNT, FACT_USE, CAPACITY, DATA_RATE, ZONE_MSIZE, HGHT_ZONE, DANGER_OBJ, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
TelecomNetworkLine: line, curve: NUMBER, NAME, WEAR_PRCNT, COMM_TYPE, COMM_CTYPE, CABLE_TYPE, ZONE_SIZE, DANGER_OBJ, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
HydraulicStructures: point, line: NUMBER, NAME, OKTMO, ADDRESS, GTS_CLASS, WEAR_PRCNT, FACT_USE, ZONE_SIZE, DANGER_OBJ, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
EngProtectionObj: point, line, curve: NUMBER, NAME, OKTMO, ADDRESS, CEP_CLASS, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
Prison: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, FSES_STYPE, FUNCTION, EVENT_TIME, SOURCE, NOTE, REG_STATUS, STATUS
EmergencyProtectionObj: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, FP_TYPE, FP_CLASS, FE_COUNT, W_SOURCE, FS_OBJECTS, D_OBJECTS, S_ALERT, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
Cemetery: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, CEMET_TYPE, CEMET_STYPE, CEMET_WTYPE, CEMET_STAT, HZRD_CLASS, AREA, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
EnvMonitoring: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, ZONE_SIZE, AREA, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
WildlifeProtection: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, HZRD_CLASS, AREA, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
OtherObject: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, LAWSOURCE, WRK_COUNT, HZRD_CLASS, HZRD_CAT, SZZ_SIZE, AREA, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
SanitaryProtectionZone: polygon: SZZ_TYPE, HZRD_CLASS, SPZ_EVENT, ZONE_DESC, OBJECTNAME, SOURCE, NOTE, STATUS
TranspSanitaryGapZone: polygon: ZONE_DESC, OBJECTNAME, SOURCE, NOTE, STATUS
EngSanitaryGapZone: polygon: ZONE_DESC, OBJECTNAME, SOURCE, NOTE, STATUS
TranspProtectionZone: polygon: ZONE_DESC, OBJECTNAME, SOURCE, NOTE, STATUS
EngProtectionZone: polygon: ZONE_DESC, OBJECTNAME, SOURCE, NOTE, STATUS
NatureProtectionZone: polygon: ZONE_OOPT, ZONE_DESC, OBJECTNAME, SOURCE, NOTE, STATUS
OtherProtectionZone: polygon: ZONE_DESC, OBJECTNAME, SOURCE, NOTE, STATUS
DrinkWaterProtectionZone: polygon: ZONE_DESC, OBJECTNAME, SOURCE, NOTE, STATUS
ResortProtectionZone: polygon: ZONE_DESC, OBJECTNAME, SOURCE, NOTE, STATUS
HeritageProtectionZone: polygon: ZONE_DESC, OBJECTNAME, SOURCE, NOTE, STATUS
WaterProtectionZone: polygon: OBJECTNAME, SOURCE, NOTE, STATUS
CoastalProtectionZone: polygon: OBJECTNAME, SOURCE, NOTE, STATUS
Foreshore: polygon: OBJECTNAME, SOURCE, NOTE, STATUS
FloodArea: polygon: FLOODING_T, UDERFL_T, OBJECTNAME, SOURCE, NOTE, STATUS
FishProtectionZone: polygon: ZONE_DESC, OBJECTNAME, SOURCE, NOTE, STATUS
ProtectionZone: polygon: ZONE_DESC, OBJECTNAME, SOURCE, NOTE, STATUS
OtherZone: polygon: ZONE_DESC, OBJECTNAME, AEROSZONE, SOURCE, NOTE, STATUS
Heritage: point: NUMBER, NAME, OKTMO, ADDRESS, REG_NUMBER, HIST_CAT, HER_TYPE, ANS_TYPE, HIST_OUT, OCH_USE, SOURCE, NOTE, STATUS
HeritageArea: polygon: NUMBER, NAME, OKTMO, ADDRESS, REG_NUMBER, SPECIFIC, HIST_CAT, HIST_OUT, SOURCE, NOTE, STATUS
HistoricSettlement: polygon: NAME, SETTL_CAT, SOURCE, NOTE
NatureProtectArea: point, polygon: NAME, LOCATION, AREA, OBJ_DESC, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
NaturalRiskZone: point, polygon: EME_SOURCE, RISK_CAT, EME_CLASS, OTHER, NOTE
TechnoRiskArea: point, polygon: TM_SOURCE, IND_TYPE, RAD_CLASS, EME_CLASS, OTHER, NOTE
HazardArea: polygon: NOTE
SpecialEconomicArea: polygon: NUMBER, NAME, ADDRESS, MAIN_ACTIV, ADD_ACTIV, AREA, BLD_AREA, WRK_COUNT, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
MineralArea: polygon: NAME, LOCATION, MIN_DEVELP, MINERALS, LICENCE, DATE_START, DATE_CLOSE, AREA, STATUS_OTV, NOTE
MineralDep: point, polygon: NAME, MIN_MTYPE, MIN_NTYPE, MINERALS, MIN_ATYPE, N_GRF, MAS, NOTE, REG_STATUS
LandUse: polygon: STATUS
ResortArea: point, polygon: NUMBER, NAME, ADDRESS, AREA, FUNCTION, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
TraditionalArea: polygon: NAME, AREA, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
InvestmentZone: polygon: NUMBER, NAME, ADDRESS, MAIN_ACTIV, AREA, LIVE_TIME, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
AreaBaseDevelopment: polygon: NUMBER, NAME, ADDRESS, AREA, EVENT_TIME, SOURCE, NOTE, STATUS, REG_STATUS
GreeneryPlanting: polygon: NUMBER, NAME, ADDRESS, OBJ_DESC, OZSN_TYPE, AREA, SOURCE, NOTE, STATUS
ForestPark: polygon: NUMBER, NAME, ADDRESS, OBJ_DESC, AREA, SOURCE, NOTE, STATUS
EnvDanger: point, polygon: NUMBER, NAME, OKTMO, ADDRESS, OBJ_DESC, AREA, SOURCE, NOTE
Hydro: point, polygon, line, curve: NUMBER, NAME, LENGTH, AREA, WPZ_SIZE, RS_SIZE, FSH_SIZE, EVENT_TIME, SOURCE, STATUS
Forest: polygon: FOREST_CAT, FOREST_T, FOREST_VAL, FOREST_OS, AREA, EVENT_TIME, SOURCE, NOTE, STATUS
)";

TEST(GmlFeatureTypes, EveryTypeHasTheKindsAndAttributesOfTheFormat)
{
    // Maps each kind word of the table's second column to its enum value. at() below throws for
    // any word missing here, which would end the test.
    const std::map<std::string, TGmlGeometryType> kindNames = {{"point", TGmlGeometryType::gtPoint},
                                                              {"polygon", TGmlGeometryType::gtPolygon},
                                                              {"line", TGmlGeometryType::gtLineString},
                                                              {"curve", TGmlGeometryType::gtCurve}};
    // Splits on a multi-character separator and drops empty pieces. This is how the table's
    // leading newline disappears. Trace for "\nA: b\n" with "\n": from 0 finds the separator at 0
    // and skips the empty piece; from 1 finds it at 5 and keeps "A: b"; from 6 finds none, so to
    // is 6 and nothing is kept; from becomes 7 and the loop ends.
    auto split = [](const std::string& aText, const std::string& aSeparator) {
        std::vector<std::string> items;
        // The <= lets the loop run once with from equal to the size, so a last piece with no
        // trailing separator is still read.
        for (size_t from = 0; from <= aText.size();) {
            size_t to = aText.find(aSeparator, from);
            if (to == std::string::npos)
                to = aText.size();
            if (to > from)
                items.push_back(aText.substr(from, to - from));
            // Steps past the whole separator, not one character, so ", " does not leave a leading
            // blank on the next piece.
            from = to + aSeparator.size();
        }
        return items;
    };
    std::set<std::string> listed;
    for (const std::string& row : split(cFeatureTypeTable, "\n")) {
        // Type names and kind lists contain no ": ", so a well-formed row always splits into name,
        // kinds and attributes.
        const std::vector<std::string> columns = split(row, ": ");
        ASSERT_EQ(columns.size(), 3u) << row;
        // Labels every failure below with the type name, because the row loop itself does not
        // identify the failing row.
        SCOPED_TRACE(columns[0]);
        listed.insert(columns[0]);
        const TFeatureType* type = FindFeatureType(columns[0]);
        ASSERT_NE(type, nullptr);
        // Builds the expected bit set by shifting 1 by each enum value; "point, polygon" sets
        // exactly the gtPoint and gtPolygon bits.
        TGmlGeometryTypes kinds = 0;
        for (const std::string& kind : split(columns[1], ", "))
            kinds |= TGmlGeometryTypes(1u << unsigned(kindNames.at(kind)));
        // Both sides are cast to int so that gtest can compare and print the bit sets.
        EXPECT_EQ(int(type->GeometryTypes), int(kinds));
        // Attributes is copied into strings so it can be compared as a whole. The comparison is
        // order-sensitive, so Prison's REG_STATUS before STATUS must appear in that same order in
        // the type.
        const std::vector<std::string> attributes(type->Attributes.begin(), type->Attributes.end());
        EXPECT_EQ(attributes, split(columns[2], ", "));
    }
    // All 96 rows have distinct names and each was found by lookup.
    EXPECT_EQ(listed.size(), 96u);
    // Since each listed name is found and the names are distinct, equal sizes mean the types and
    // the rows correspond one to one.
    EXPECT_EQ(FeatureTypes().size(), listed.size()) << "no type beyond the format's";
}

TEST(GmlFile, ReadsMembersGeometryAndAttributes)
{
    TTempFiles files;
    // The body packs each reading rule into one file. A Box and then an Envelope give the bounds,
    // and the GLOBALID and NAME texts need trimming. A comment splits one text, and there are two
    // MultiLineStrings and two MultiPolygons. An empty featureMember and a foreign element sit
    // between members, points come in several forms, and Heritage carries a polygon it does not
    // accept.
    std::string body =
        "<gml:boundedBy><gml:Box><gml:coord><gml:X>5</gml:X><gml:Y>6</gml:Y></gml:coord>"
        "<gml:coord><gml:X>1</gml:X><gml:Y>2</gml:Y></gml:coord></gml:Box>"
        "<gml:Envelope srsName=\"EPSG:28407\"><gml:lowerCorner>1,5 2 99</gml:lowerCorner>"
        "<gml:upperCorner>3 4</gml:upperCorner></gml:Envelope></gml:boundedBy>\n" +
        Member("Street", "<GLOBALID> {A} </GLOBALID><CLASSID><![CDATA[cls1]]></CLASSID><NAME> Главная </NAME>"
                         "<NAME>Вторая</NAME><SURFACE_PLAN> ас<!-- c -->фальт\n</SURFACE_PLAN>" + MultiLine("0,0 5,5") + MultiLine("7,7 8,8 9,9")) +
        Member("FunctionalZone", "<CLASSID>fz</CLASSID>" + MultiPolygon(cSquare, "2,2 3,2 3,3 2,2") +
                                     MultiPolygon("0,0 1,0 1,1 0,0") + "<FZ_ODSTP>1</FZ_ODSTP>") +
        "<gml:featureMember/>\n<other><Road/></other>\n" +
        Member("Education", "<CLASSID>edu</CLASSID><gml:MultiPoint>" + PointMember("1", "2") +
                                "<gml:pointMember/></gml:MultiPoint>" + PointMember("3,5", "4") +
                                PointMember("9", "9")) +
        Member("Hydro", "<CLASSID>h</CLASSID>" + MultiPolygon(cSquare) + MultiLine("0,0 1,1")) +
        Member("Heritage", "<GLOBALID>g</GLOBALID>" + MultiPolygon(cSquare));
    // Collection wraps the body into a whole document, and Write returns the path that TGmlFile
    // reads.
    TGmlFile file(files.Write("a.gml", Collection(body)));
    // Called directly rather than through LoadError, so any exception here fails the test
    // outright.
    file.Load();
    const TFeatureCollection& fc = file.FeatureCollection;
    EXPECT_EQ(fc.BoundedBy.SrsName, "EPSG:28407");
    // The Envelope corner "1,5 2 99" splits on blanks, reads "1,5" with the comma as decimal
    // point, and drops the third value; it replaces the Box read earlier.
    EXPECT_EQ(fc.BoundedBy.Rect.X1, 1.5) << "the envelope, read after the box, wins";
    EXPECT_EQ(fc.BoundedBy.Rect.Y2, 4.0);
    // Of the two skipped elements, one is the empty featureMember and the other is the Road inside
    // a foreign element, which is not read as a member.
    ASSERT_EQ(fc.FeatureMembers.size(), 5u) << "an empty featureMember and other elements are skipped";

    const TFeatureMember& street = *fc.FeatureMembers[0];
    EXPECT_EQ(street.GetName(), "Street");
    // The surrounding blanks of " {A} " are trimmed.
    EXPECT_EQ(street.GLOBALID, "{A}");
    // CDATA content is read as plain text.
    EXPECT_EQ(street.GetParameterValue("CLASSID"), "cls1");
    // " Главная " is trimmed as well, and the second NAME element is not read.
    EXPECT_EQ(street.GetParameterValue("NAME"), "Главная") << "the first of two elements of a name counts";
    // The comment's text is dropped, and the two pieces around it plus the trimmed trailing
    // newline give one word.
    EXPECT_EQ(street.GetParameterValue("SURFACE_PLAN"), "асфальт") << "texts around a comment are joined";
    EXPECT_EQ(street.GetParameterValue("name"), "") << "attribute names are compared exactly";
    // FZ_ODSTP belongs only to FunctionalZone, so a Street has no value for it even when asked by
    // name.
    EXPECT_EQ(street.GetParameterValue("FZ_ODSTP"), "") << "not an attribute of the type";
    ASSERT_EQ(street.MultiLineString.LineStringMembers.size(), 1u) << "a second MultiLineString is ignored";
    // The kept line is the first, "0,0 5,5", with two tuples; the second, three-tuple line is the
    // one dropped.
    EXPECT_EQ(street.MultiLineString.LineStringMembers[0].Coordinates.Items.size(), 2u);
    EXPECT_EQ(street.GetGeometryType(), TGmlGeometryType::gtLineString);

    const TFeatureMember& zone = *fc.FeatureMembers[1];
    EXPECT_EQ(zone.GLOBALID, "");
    EXPECT_EQ(zone.GetParameterValue("FZ_ODSTP"), "1");
    ASSERT_EQ(zone.MultiPolygon.PolygonMembers.size(), 1u) << "a second MultiPolygon is ignored";
    const TPolygon& polygon = zone.MultiPolygon.PolygonMembers[0];
    // cSquare is a five-tuple closed ring, and the second ring passed to MultiPolygon becomes the
    // single hole.
    EXPECT_EQ(polygon.OuterBoundaryIs.Coordinates.Items.size(), 5u);
    EXPECT_TRUE(polygon.OuterBoundaryIs.Coordinates.IsClosed());
    ASSERT_EQ(polygon.InnerBoundaries.size(), 1u);
    EXPECT_EQ(zone.GetGeometryType(), TGmlGeometryType::gtPolygon);

    const TFeatureMember& school = *fc.FeatureMembers[2];
    const auto& points = school.MultiPoint.PointMembers;
    // The first point comes from the MultiPoint and the second from its empty pointMember. The
    // third is the first direct pointMember, and the later (9, 9) is not read.
    ASSERT_EQ(points.size(), 3u) << "MultiPoint members, then the first direct pointMember";
    EXPECT_EQ(points[0], (TDPoint{1, 2}));
    EXPECT_EQ(points[1], (TDPoint{0, 0})) << "a pointMember without a point reads as (0, 0)";
    // "3,5" is a single number with a decimal comma, not an X,Y pair.
    EXPECT_EQ(points[2], (TDPoint{3.5, 4}));
    EXPECT_EQ(school.GetGeometryType(), TGmlGeometryType::gtPoint);

    // Hydro accepts both polygons and lines, and with both present the line decides the geometry
    // type.
    EXPECT_EQ(fc.FeatureMembers[3]->GetGeometryType(), TGmlGeometryType::gtLineString) << "a line wins over a polygon";
    // The polygon is read, but since Heritage does not accept polygons the member reports no
    // geometry type.
    EXPECT_EQ(fc.FeatureMembers[4]->GetGeometryType(), TGmlGeometryType::gtNone) << "Heritage accepts no polygon";
    // No CLASSID element was given, so the field stays empty.
    EXPECT_EQ(fc.FeatureMembers[4]->CLASSID, "");
}

TEST(GmlFile, EmptyOrForeignRootHasNoMembers)
{
    TTempFiles files;
    // Neither text yields members or an error. The first is a FeatureCollection with no content,
    // and the second holds a featureMember under a foreign root, which is not read.
    for (const std::string& text :
         {std::string("<gml:FeatureCollection xmlns:gml=\"http://www.opengis.net/gml\"/>"),
          std::string("<root><gml:featureMember xmlns:gml=\"g\"><Road/></gml:featureMember></root>")}) {
        // Each iteration writes the same file name, replacing the previous text before the new
        // file object reads it.
        TGmlFile file(files.Write("e.gml", text));
        EXPECT_EQ(LoadError(file), "") << text;
        EXPECT_TRUE(file.FeatureCollection.FeatureMembers.empty()) << text;
    }
}

TEST(GmlFile, BadContentEndsTheFileWithItsMessage)
{
    TTempFiles files;
    // A valid Road member that cannot fail on its own, placed on both sides of each bad piece.
    const std::string good = Member("Road", "<CLASSID>r</CLASSID>" + MultiLine("0,0 1,1"));
    struct TCase {
        std::string Body;
        std::string Error;
    } cases[] = {
        {Member("Building", ""), "Не определен класс \"Building\""},
        {Member("Education", "<gml:MultiPoint>" + PointMember("", "1") + "</gml:MultiPoint>"),
         "Ошибка конвертирования строкового поля \"\" в вещественное число"},
        {Member("Road", MultiLine("0,0")), "Ошибка парсинга значения \"0,0\""},
        {"<gml:boundedBy><gml:Envelope><gml:lowerCorner>5</gml:lowerCorner></gml:Envelope></gml:boundedBy>",
         "Ошибка парсинга значения \"5\""},
    };
    for (const TCase& c : cases) {
        // Good, bad, good: the bad content sits in the middle of the file.
        TGmlFile file(files.Write("bad.gml", Collection(good + c.Body + good)));
        EXPECT_EQ(LoadError(file), c.Error);
        // Reading stops at the first error, so the good member after the bad content is never
        // added and only the first survives.
        EXPECT_EQ(file.FeatureCollection.FeatureMembers.size(), 1u) << "members before the error stay";
    }
}

TEST(GmlFile, MalformedAndHostileDocumentsFailCleanly)
{
    TTempFiles files;
    // The text of this file must never appear in any message, which shows that the external entity
    // below is not resolved.
    std::string secret = files.Write("secret.txt", "top secret");
    // A 12 MiB text node: the huge-text case expects it to be rejected as an XML parse error
    // rather than loaded.
    std::string bigText(12 * 1024 * 1024, 'x');
    const std::string good = Member("Road", "<CLASSID>r</CLASSID>" + MultiLine("0,0 1,1"));
    struct TCase {
        const char* Name;
        std::string Text;
        const char* Error;
    } cases[] = {
        {"truncated", Collection(good).substr(0, 200), "Ошибка разбора XML"},
        {"not xml", "this is not XML at all", "Ошибка разбора XML"},
        {"empty", "", "Ошибка разбора XML"},
        {"billion laughs", TestXml::EntityBomb("r", "x a"), "объявления сущностей не допускаются"},
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY s SYSTEM \"file://" + secret +
             "\">]><gml:FeatureCollection xmlns:gml=\"g\">" + good + "&s;</gml:FeatureCollection>",
         "объявления сущностей не допускаются"},
        {"huge text node", Collection(Member("Road", "<NAME>" + bigText + "</NAME>")), "Ошибка разбора XML"},
        {"byte the declared encoding lacks", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><r>\x98</r>",
         "Ошибка разбора XML"},
    };
    // Peak memory is sampled before the loop; a large growth afterwards would show that entity
    // text was expanded.
    long before = TestXml::PeakMemoryKb();
    for (const TCase& c : cases) {
        TGmlFile file(files.Write("hostile.gml", c.Text));
        // Stderr is captured so that any diagnostics the parser prints directly become visible as
        // a failure.
        testing::internal::CaptureStderr();
        std::string error = LoadError(file);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.Name << ": the message goes into the error only";
        // Only a fragment is searched for, because the full message may carry further detail after
        // the fixed part.
        EXPECT_NE(error.find(c.Error), std::string::npos) << c.Name << ": " << error;
        EXPECT_EQ(error.find("top secret"), std::string::npos) << c.Name;
    }
    // PeakMemoryKb counts kilobytes, so the bound is 200 MiB of growth across all cases, including
    // the 12 MiB text.
    EXPECT_LT(TestXml::PeakMemoryKb() - before, 200 * 1024) << "no expansion of the bomb";
    // A path that does not exist must raise an Exception with some non-empty message; its wording
    // is not fixed.
    TGmlFile missing((files.Dir() / "missing.gml").string());
    EXPECT_NE(LoadError(missing), "");
}

TEST(GmlFile, SpooledMembersComeBackWhole)
{
    // Members of every geometry shape, long texts (the spool writes its file in several pieces) and
    // empty ones.
    std::string body;
    // The 3000-character name is added to every Street, so the spool receives long texts in bulk.
    const std::string longName(3000, 'x');
    // 1200 members cycle through three kinds by i % 3, giving 400 each.
    for (int i = 0; i < 1200; ++i) {
        std::string n = std::to_string(i);
        switch (i % 3) {
        case 0:
            // Only the first MultiPolygon, the square with one hole, is read; the second is
            // dropped like any further MultiPolygon, so its varying last tuple never takes effect.
            // The AREA text "n.5" tests a value with a fraction.
            body += Member("FunctionalZone", "<GLOBALID>g" + n + "</GLOBALID><CLASSID>c</CLASSID><AREA>" + n + ".5</AREA>" +
                                                 MultiPolygon(cSquare, "2,2 3,2 3,3 2,2") + MultiPolygon("1,1 4,1 4,4 1," + n));
            break;
        case 1:
            // The line's last tuple is (3, i), so each Street carries different coordinates.
            body += Member("Street", "<NAME>Улица " + n + longName + "</NAME>" + MultiLine("1.25,2 3," + n));
            break;
        default:
            // The empty GLOBALID gives an empty string. Only the first direct pointMember (i, 0.1)
            // is read, so "-3e5" is never parsed.
            body += Member("Education", "<GLOBALID></GLOBALID><NAME>" + n + "</NAME>" + PointMember(n, "0.1") +
                                            PointMember("-3e5", n));
        }
    }
    TTempFiles files;
    TGmlFile file(files.Write("many.gml", Collection(body)));
    file.Load();
    const auto& read = file.FeatureCollection.FeatureMembers;
    // Loaded with Load() directly, so all 1200 members must read without error before spooling.
    ASSERT_EQ(read.size(), 1200u);

    TFeatureMemberSpool spool;
    // Usable must hold before Add is called; otherwise there is no point in checking the round
    // trip.
    ASSERT_TRUE(spool.Usable());
    for (const auto& member : read)
        spool.Add(*member);
    // Coordinates must match with exact floating-point equality, so the spool has to bring back
    // every double bit for bit.
    auto sameList = [](const TCoordinateList& a, const TCoordinateList& b) {
        return a.Items.size() == b.Items.size() &&
               std::equal(a.Items.begin(), a.Items.end(), b.Items.begin(),
                          [](const TCoordinate& p, const TCoordinate& q) { return p.X == q.X && p.Y == q.Y; });
    };
    // at walks the loaded list alongside ForEach, which checks that members come back in the order
    // they were added.
    size_t at = 0;
    spool.ForEach([&](const TFeatureMember& back) {
        // An ASSERT inside the lambda returns only from this callback, so a failure skips the rest
        // of this member but the iteration goes on.
        ASSERT_LT(at, read.size());
        const TFeatureMember& m = *read[at++];
        ASSERT_EQ(back.GetName(), m.GetName());
        EXPECT_EQ(back.GLOBALID, m.GLOBALID);
        EXPECT_EQ(back.CLASSID, m.CLASSID);
        // Only the attributes of the member's own type are compared; the lookup cannot fail,
        // because each name here came from a successful load.
        for (std::string_view attribute : FindFeatureType(m.GetName())->Attributes)
            EXPECT_EQ(back.GetParameterValue(attribute), m.GetParameterValue(attribute)) << attribute;
        const auto& polygons = m.MultiPolygon.PolygonMembers;
        // The polygon counts must match before indexing back's polygons by the loaded member's
        // index.
        ASSERT_EQ(back.MultiPolygon.PolygonMembers.size(), polygons.size());
        for (size_t p = 0; p < polygons.size(); ++p) {
            const TPolygon& polygon = back.MultiPolygon.PolygonMembers[p];
            EXPECT_TRUE(sameList(polygon.OuterBoundaryIs.Coordinates, polygons[p].OuterBoundaryIs.Coordinates));
            ASSERT_EQ(polygon.InnerBoundaries.size(), polygons[p].InnerBoundaries.size());
            for (size_t r = 0; r < polygon.InnerBoundaries.size(); ++r)
                EXPECT_TRUE(sameList(polygon.InnerBoundaries[r].Coordinates, polygons[p].InnerBoundaries[r].Coordinates));
        }
        const auto& lines = m.MultiLineString.LineStringMembers;
        ASSERT_EQ(back.MultiLineString.LineStringMembers.size(), lines.size());
        for (size_t l = 0; l < lines.size(); ++l)
            EXPECT_TRUE(sameList(back.MultiLineString.LineStringMembers[l].Coordinates, lines[l].Coordinates));
        // Points are compared with TDPoint's own equality.
        EXPECT_EQ(back.MultiPoint.PointMembers, m.MultiPoint.PointMembers);
    });
    // This catches a spool that yields fewer members than were added; yielding more is caught by
    // the assertion at the top of the callback.
    EXPECT_EQ(at, read.size());
}

TEST(ImportSettings, XmlForm)
{
    // A fresh document whose root element is named Settings; the settings are written to and read
    // from the attributes of that root.
    TXmlDocument doc = TXmlDocument::Create("Settings");
    TImportSettings settings;
    settings.UpdateExistsObjects = true;
    settings.SaveToXml(doc.Root());
    // The flag is written as the string "True", with a capital T.
    EXPECT_EQ(Xml::Attribute(doc.Root(), "UpdateExistsObjects"), "True");
    TImportSettings read;
    read.LoadFromXml(doc.Root());
    EXPECT_TRUE(read.UpdateExistsObjects);
    // The reader also accepts "false" and "TRUE", which shows the case of the words does not
    // matter. It also takes numbers: "-1" reads as true and "0" as false. The same document is
    // reused by overwriting the attribute on each pass.
    for (auto [text, value] : {std::pair{"false", false}, {"-1", true}, {"0", false}, {"TRUE", true}}) {
        Xml::SetAttribute(doc.Root(), "UpdateExistsObjects", text);
        read.LoadFromXml(doc.Root());
        EXPECT_EQ(read.UpdateExistsObjects, value) << text;
    }
    // A word that is neither a boolean word nor a number must not silently become false.
    Xml::SetAttribute(doc.Root(), "UpdateExistsObjects", "yes");
    try {
        read.LoadFromXml(doc.Root());
        FAIL();
    } catch (const EConvertError& e) {
        // Unlike the reader's other messages, this one is in English and quotes the rejected text
        // in single quotes.
        EXPECT_STREQ(e.what(), "'yes' is not a valid boolean value");
    }
}
