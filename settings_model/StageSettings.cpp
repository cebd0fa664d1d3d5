/*
 * Holds one controller's eleven positioner records and moves them between the gateway, profile
 * files and other copies through a table of access rows, one per record. The rows and the record
 * indices come from a single list, so row i always serves Record i. Device reads and writes go
 * record by record through onController, which pauses the axis' polling for each call alone. The
 * optional EachRecord callback is told of every record tried and can end the transfer.
 */
#include "settings_model/StageSettings.h"

#include <QSettings>

#include <cstring>
#include <utility>
#include <vector>

#include "device/DeviceInterface.h"
#include "settings_model/ProfileLayout.h"
#include "settings_model/RecordAccess.h"
#include "settings_model/RecordTexts.h"

namespace {

// The key table is the layout file expanded against this class; the macro is undone right after so
// other containers can reuse the file.
#define PROFILE_CONTAINER StageSettings
const ProfileKey profileKeys[] = {
#include "settings_model/StageProfileLayout.def"
};
#undef PROFILE_CONTAINER

const ProfileLayout& profileLayout()
{
    // A function-local static: built once on first use, then shared by every save and load.
    static const ProfileLayout layout(profileKeys, sizeof(profileKeys) / sizeof(profileKeys[0]),
                                      "No positioner settings groups found in the file");
    return layout;
}

// The single list both tables expand, so the access rows and the index list cannot fall out of
// step.
#define STAGE_SETTINGS_RECORDS(X)                                   \
    X(StageNameRecord, stageName, stage_name)                       \
    X(StageInformationRecord, stageInformation, stage_information)  \
    X(StageSettingsRecord, stageSettings, stage_settings)           \
    X(DcInformationRecord, dcInformation, dc_information)           \
    X(DcSettingsRecord, dcSettings, dc_settings)                    \
    X(StepInformationRecord, stepInformation, step_information)     \
    X(StepSettingsRecord, stepSettings, step_settings)              \
    X(EncoderInformationRecord, encoderInformation, encoder_information) \
    X(EncoderSettingsRecord, encoderSettings, encoder_settings)     \
    X(GearInformationRecord, gearInformation, gear_information)     \
    X(GearSettingsRecord, gearSettings, gear_settings)

// Every row is marked whole in a profile: a record whose keys all loaded becomes valid.
#define STAGE_RECORD_ACCESS(index, member, call) RECORD_ACCESS_ROW(StageSettings, member, call, true)
const RecordAccess<StageSettings> records[] = {STAGE_SETTINGS_RECORDS(STAGE_RECORD_ACCESS)};

#define STAGE_RECORD_INDEX(index, member, call) StageSettings::index,
constexpr StageSettings::Record recordRows[] = {STAGE_SETTINGS_RECORDS(STAGE_RECORD_INDEX)};
// Checked at compile time: row 2 must be StageSettingsRecord, and the list must have exactly
// RecordCount entries.
constexpr bool rowsInIndexOrder()
{
    for (int i = 0; i < StageSettings::RecordCount; ++i) {
        if (recordRows[i] != i)
            return false;
    }
    return sizeof(recordRows) / sizeof(recordRows[0]) == StageSettings::RecordCount;
}
static_assert(rowsInIndexOrder(), "one row per record, in index order");

} // namespace

StageSettings::StageSettings(std::atomic<device_t>* handle, DeviceInterface* gateway)
    : gateway(gateway), stageName(), stageInformation(), stageSettings(), dcInformation(), dcSettings(),
      stepInformation(), stepSettings(), encoderInformation(), encoderSettings(), gearInformation(),
      gearSettings(), handle(handle), stageReloadPending(false)
{
    for (int i = 0; i < RecordCount; ++i) {
        toWrite[i] = false;
        valid[i] = false;
    }
}

int StageSettings::mode() const
{
    // Without a handle or gateway the mode is 0, so device reads and writes refuse at once.
    if (!handle || !gateway)
        return 0;
    return gateway->getMode(*handle);
}

bool StageSettings::sameRecord(const StageSettings& other, int index) const
{
    return sameRecordAt(records, *this, other, index);
}

bool StageSettings::sameBytes(const StageSettings& other, int index) const
{
    const auto& row = records[index];
    return std::memcmp(row.record(const_cast<StageSettings&>(*this)), row.record(const_cast<StageSettings&>(other)),
                       row.size) == 0;
}

void StageSettings::takeRecord(const StageSettings& other, int index)
{
    copyRecordAt(records, *this, other, index);
}

result_t StageSettings::loadFromDevice(const EachRecord& each)
{
    // Outside firmware mode nothing is read and every validity flag is left as it was.
    if (mode() != 2)
        return result_error;
    // Without a positioner every read fails, as expected: none is tried, none is logged.
    status_t state{};
    const result_t seen = onController(handle, [&](device_t id) { return gateway->get_status(id, &state); });
    // No positioner memory connected, or the status read failed: every record becomes invalid, and
    // only a gone controller reports -4.
    if (seen != result_ok || !(state.Flags & STATE_EEPROM_CONNECTED)) {
        for (bool& read : valid)
            read = false;
        return seen == result_nodevice ? result_nodevice : result_error;
    }
    result_t outcome = result_ok;
    for (int i = 0; i < RecordCount; ++i) {
        void* record = records[i].record(*this);
        const result_t result = onController(handle, [&](device_t id) { return records[i].get(*gateway, id, record); });
        // Runs whatever the read answered, so a partly filled text still ends inside its field.
        records[i].terminate(record);
        valid[i] = result == result_ok;
        if (result != result_ok)
            outcome = result;
        // Records after a stop keep their earlier values and validity.
        if ((each && !each(i, result)) || result == result_nodevice)
            break;
    }
    return outcome;
}

const char* StageSettings::recordSetName(int index)
{
    // An index out of range gives an empty name.
    return index >= 0 && index < RecordCount ? records[index].setName : "";
}

bool StageSettings::saveToDevice(WriteResults* results, const EachRecord& each)
{
    WriteResults outcome;
    outcome.fill(result_ok);
    bool allWritten = true;
    if (mode() != 2) {
        for (int i = 0; i < RecordCount; ++i) {
            if (toWrite[i])
                outcome[i] = result_error;
        }
        allWritten = false;
    } else {
        for (int i = 0; i < RecordCount; ++i) {
            if (!toWrite[i])
                continue;
            // A record never read would send zeros or stale values, so it is logged and marked
            // failed instead.
            if (!valid[i]) {
                logRecordNeverRead(records[i].setName);
                outcome[i] = result_error;
                allWritten = false;
                continue;
            }
            outcome[i] = onController(
                handle, [&](device_t id) { return records[i].set(*gateway, id, records[i].record(*this)); });
            // A value error means the controller took the record after correcting it, so it still
            // counts as written.
            if (outcome[i] != result_ok && outcome[i] != result_value_error)
                allWritten = false;
            if ((each && !each(i, outcome[i])) || outcome[i] == result_nodevice)
                break;
        }
    }
    // Flagged records left untried after a stop keep the 0 from the fill.
    if (results)
        *results = outcome;
    return allWritten;
}

bool StageSettings::saveToFile(QSettings& file) const
{
    return profileLayout().save(file, this);
}

void StageSettings::loadFromFile(QSettings& file, QString& report)
{
    const ProfileLayout& layout = profileLayout();
    std::vector<bool> keyRead;
    // A file the layout rejects leaves every validity flag as it was.
    if (!layout.load(file, report, this, &keyRead))
        return;

    markLoadedRecords(records, *this, layout, keyRead, valid);
}
