/*
 * Implements MotorSettings from one macro row per record, expanded into a RecordAccess table that
 * is checked at compile time to follow Record order, so an index picks its row directly. Transfers
 * walk deviceOrder or basicRecords through firstFailureOf, which tries each record and keeps the
 * first failure. Reads retry and zero a record that failed; writes refuse a record that is not
 * valid. Profile files go through one ProfileLayout built from the key rows of
 * MotorProfileLayout.def and these enum tables.
 */
#include "settings_model/MotorSettings.h"

#include <QSettings>

#include <cstring>
#include <utility>
#include <vector>

#include "device/DeviceInterface.h"
#include "device/SharedFlags.h"
#include "settings_model/ProfileLayout.h"
#include "settings_model/RecordAccess.h"
#include "settings_model/RecordTexts.h"

namespace {

// The enum names of the profile file; within a table the first match wins.
const EnumEntry feedbackTypeEntries[] = {{"POTENTIOMETER", 0}, {"ENCODER", 1}, {"ENCODERDIFF", 2},
                                         {"ENCODERHALL", 3},   {"EMF", 4},     {"NONE", 5}};
// The two stop tables share names but not values: REV is 0x10 through firstStopTable and 0x40
// through secondStopTable, so the key that reads a name decides its bits.
const EnumEntry firstStopEntries[] = {{"REV", 0x10}, {"SYN", 0x20}, {"LIM", 0x30}};
const EnumEntry secondStopEntries[] = {{"REV", 0x40}, {"SYN", 0x80}, {"LIM", 0xC0}};
const EnumEntry engineTypeEntries[] = {{"DC", 1}, {"2DC", 2}, {"STEP", 3}, {"BRUSHLESS", 5}};
const EnumEntry driverTypeEntries[] = {{"DISCRETE_FET", 1}, {"INTEGRATE", 2}, {"EXTERNAL", 3}};
const EnumEntry inputModeEntries[] = {{"IN_NOP", 0}, {"IN_STOP", 1}, {"IN_PWOF", 2}, {"IN_MOVR", 3}, {"IN_HOME", 4}};
const EnumEntry outputModeEntries[] = {{"OUT_OFF", 0},       {"OUT_ON", 0x10},       {"OUT_MOVING", 0x20},
                                       {"OUT_ALARM", 0x30},  {"OUT_MOTOR_ON", 0x40}, {"OUT_MOTOR_FOUND", 0x50}};
const EnumEntry controlModeEntries[] = {{"OFF", 0}, {"JOY", 1}, {"LR", 2}};
const EnumEntry parityEntries[] = {{"EVEN", 0}, {"ODD", 1}, {"SPACE", 2}, {"MARK", 3}};

// N comes from the array's own type, so each table's count follows its entries when a name is
// added or removed.
template <size_t N>
constexpr EnumTable tableOf(const EnumEntry (&entries)[N])
{
    return EnumTable{entries, N};
}

const EnumTable feedbackTypeTable = tableOf(feedbackTypeEntries);
const EnumTable firstStopTable = tableOf(firstStopEntries);
const EnumTable secondStopTable = tableOf(secondStopEntries);
const EnumTable engineTypeTable = tableOf(engineTypeEntries);
const EnumTable driverTypeTable = tableOf(driverTypeEntries);
const EnumTable inputModeTable = tableOf(inputModeEntries);
const EnumTable outputModeTable = tableOf(outputModeEntries);
const EnumTable controlModeTable = tableOf(controlModeEntries);
const EnumTable parityTable = tableOf(parityEntries);

// Defined only around the included key rows, which are written against PROFILE_CONTAINER, and
// undefined at once so later code does not see it.
#define PROFILE_CONTAINER MotorSettings
const ProfileKey profileKeys[] = {
#include "settings_model/MotorProfileLayout.def"
};
#undef PROFILE_CONTAINER

const ProfileLayout& profileLayout()
{
    // Built once, at first use, from every row of profileKeys; later calls return the same object.
    static const ProfileLayout layout(profileKeys, sizeof(profileKeys) / sizeof(profileKeys[0]),
                                      "No controller settings groups found in the file");
    return layout;
}

// One row per record, in index order: its member, its library calls and whether a profile
// holds every field of it (the PID error-loop coefficients, the control record's deprecated
// word and the name's reserved bytes are not in the file).
#define MOTOR_SETTINGS_RECORDS(X)                              \
    X(EdgesRecord, edges, edges_settings, true)                \
    X(SecureRecord, secure, secure_settings, true)             \
    X(EngineRecord, engine, engine_settings, true)             \
    X(EntypeRecord, entype, entype_settings, true)             \
    X(MoveRecord, move, move_settings, true)                   \
    X(FeedbackRecord, feedback, feedback_settings, true)       \
    X(PowerRecord, power, power_settings, true)                \
    X(BrakeRecord, brake, brake_settings, true)                \
    X(ControlRecord, control, control_settings, false)         \
    X(JoystickRecord, joystick, joystick_settings, true)       \
    X(CtpRecord, ctp, ctp_settings, true)                      \
    X(HomeRecord, home, home_settings, true)                   \
    X(PidRecord, pid, pid_settings, false)                     \
    X(SyncInRecord, syncIn, sync_in_settings, true)            \
    X(SyncOutRecord, syncOut, sync_out_settings, true)         \
    X(UartRecord, uart, uart_settings, true)                   \
    X(ExtioRecord, extio, extio_settings, true)                \
    X(ControllerNameRecord, controllerName, controller_name, false)

// The two expansions of the row list keep different columns: records takes member, call and whole,
// recordRows only the index.
#define MOTOR_RECORD_ACCESS(index, member, call, whole) RECORD_ACCESS_ROW(MotorSettings, member, call, whole)
const RecordAccess<MotorSettings> records[] = {MOTOR_SETTINGS_RECORDS(MOTOR_RECORD_ACCESS)};

#define MOTOR_RECORD_INDEX(index, member, call, whole) MotorSettings::index,
constexpr MotorSettings::Record recordRows[] = {MOTOR_SETTINGS_RECORDS(MOTOR_RECORD_INDEX)};
// records[index] is used as the row of index everywhere, so this check fails the build when a row
// is out of order, missing or extra; records[2], for example, must be the EngineRecord row.
constexpr bool rowsInIndexOrder()
{
    for (int i = 0; i < MotorSettings::RecordCount; ++i) {
        if (recordRows[i] != i)
            return false;
    }
    return sizeof(recordRows) / sizeof(recordRows[0]) == MotorSettings::RecordCount;
}
static_assert(rowsInIndexOrder(), "one row per record, in index order");

// The order in which the controller's records are read and written.
const MotorSettings::Record deviceOrder[] = {
    MotorSettings::EntypeRecord,   MotorSettings::EdgesRecord,   MotorSettings::SecureRecord,
    MotorSettings::EngineRecord,   MotorSettings::MoveRecord,    MotorSettings::FeedbackRecord,
    MotorSettings::PowerRecord,    MotorSettings::BrakeRecord,   MotorSettings::ControlRecord,
    MotorSettings::JoystickRecord, MotorSettings::CtpRecord,     MotorSettings::HomeRecord,
    MotorSettings::PidRecord,      MotorSettings::SyncInRecord,  MotorSettings::SyncOutRecord,
    MotorSettings::UartRecord,     MotorSettings::ExtioRecord,   MotorSettings::ControllerNameRecord};
static_assert(sizeof(deviceOrder) / sizeof(deviceOrder[0]) == MotorSettings::RecordCount, "every record");

const int readAttempts = 3;

} // namespace

// Every record is value-initialized, so zeroed, and the flags cleared: nothing is valid or due
// until a read, a load or the caller sets it.
MotorSettings::MotorSettings(std::atomic<device_t>* handle, DeviceInterface* gateway)
    : engine(), entype(), pid(), syncIn(), syncOut(), edges(), secure(), move(), feedback(), home(), power(),
      brake(), control(), joystick(), ctp(), uart(), extio(), controllerName(), handle(handle), gateway(gateway)
{
    for (int i = 0; i < RecordCount; ++i) {
        toWrite[i] = false;
        reRead[i] = false;
        valid[i] = false;
    }
}

int MotorSettings::mode() const
{
    // No handle or gateway counts as mode 0, so every transfer, which goes on only at mode 2, ends
    // with result_error.
    if (!handle || !gateway)
        return 0;
    return gateway->getMode(*handle);
}

result_t MotorSettings::readWithRetries(int index)
{
    const RecordAccess<MotorSettings>& access = records[index];
    void* record = access.record(*this);
    const result_t result = onController(handle, [&](device_t id) {
        // Starting from an error makes the loop run at least once: error, error, ok makes three
        // calls and a valid record, while nodevice on the first call stops at one.
        result_t answer = result_error;
        // A controller gone answers no better the next time.
        for (int attempt = 0; attempt < readAttempts && answer != result_ok && answer != result_nodevice; ++attempt)
            answer = access.get(*gateway, id, record);
        return answer;
    });
    if (result == result_ok) {
        access.terminate(record);
        valid[index] = true;
    } else {
        // A failed record is zeroed and marked not valid, so writeRecord refuses it rather than
        // send stale or partly read values.
        std::memset(record, 0, access.size);
        valid[index] = false;
    }
    return result;
}

result_t MotorSettings::writeRecord(int index)
{
    const RecordAccess<MotorSettings>& access = records[index];
    if (!valid[index]) {
        logRecordNeverRead(access.setName);
        return result_error;
    }
    const result_t result =
        onController(handle, [&](device_t id) { return access.set(*gateway, id, access.record(*this)); });
    // A value error flags the record, so the next readFromDevice(false) reads it back from the
    // controller.
    if (result == result_value_error)
        reRead[index] = true;
    return result;
}

namespace {

// Transfers every record in the order given, whatever became of the ones before, until `each`
// says no more or the controller is gone; the outcome is the first failure, as the first one is
// what the user has to mend. transfer answers false for a record it passed over.
template <typename Records, typename Transfer>
result_t firstFailureOf(const Records& order, Transfer&& transfer, const MotorSettings::EachRecord& each = {})
{
    // Records A, B, C answering ok, value error, error give value error with all three tried; if B
    // answers nodevice instead, C is untried and the outcome is nodevice.
    result_t outcome = result_ok;
    for (MotorSettings::Record index : order) {
        result_t result = result_ok;
        if (!transfer(index, result))
            continue;
        if (outcome == result_ok)
            outcome = result;
        // each sees every tried record, nodevice included, before the loop decides to stop; a
        // skipped record never reaches it.
        if ((each && !each(index, result)) || result == result_nodevice)
            break;
    }
    return outcome;
}

} // namespace

result_t MotorSettings::readBasicFromDevice()
{
    if (mode() != 2)
        return result_error;
    // No each is given, so only a vanished controller cuts the five reads short; reRead flags are
    // left alone.
    return firstFailureOf(basicRecords, [&](Record index, result_t& result) {
        result = readWithRetries(index);
        return true;
    });
}

void MotorSettings::takeBasicRecordsRead(const MotorSettings& read)
{
    for (Record index : basicRecords) {
        // A record that failed in read is skipped, so this object keeps its own values and its own
        // valid flag for it.
        if (!read.valid[index])
            continue;
        takeRecord(read, index);
        valid[index] = true;
    }
}

result_t MotorSettings::readFromDevice(bool all, const EachRecord& each)
{
    if (mode() != 2)
        return result_error;
    return firstFailureOf(
        deviceOrder,
        [&](Record index, result_t& result) {
            if (!all && !reRead[index])
                return false;
            // The flag is cleared before the read, so a record that fails is not read again by the
            // next partial read unless flagged anew.
            reRead[index] = false;
            result = readWithRetries(index);
            return true;
        },
        each);
}

result_t MotorSettings::writeToDevice(WriteResults* results, const EachRecord& each)
{
    // Filled first, so records not flagged, and any after the transfer stopped, report 0.
    if (results)
        results->fill(result_ok);
    if (mode() != 2) {
        // Nothing is sent without firmware: each flagged record reports result_error, the others
        // 0.
        for (int index = 0; results && index < RecordCount; ++index)
            (*results)[index] = toWrite[index] ? result_error : result_ok;
        return result_error;
    }
    return firstFailureOf(
        deviceOrder,
        [&](Record index, result_t& result) {
            if (!toWrite[index])
                return false;
            result = writeRecord(index);
            if (results)
                (*results)[index] = result;
            return true;
        },
        each);
}

const char* MotorSettings::recordSetName(int index)
{
    return index >= 0 && index < RecordCount ? records[index].setName : "";
}

bool MotorSettings::sameRecord(const MotorSettings& other, int index) const
{
    return sameRecordAt(records, *this, other, index);
}

void MotorSettings::takeRecord(const MotorSettings& other, int index)
{
    copyRecordAt(records, *this, other, index);
}

result_t MotorSettings::writeRecordToDevice(int index)
{
    // Unlike writeToDevice this ignores toWrite, yet writeRecord still refuses a record that is
    // not valid.
    if (index < 0 || index >= RecordCount || mode() != 2)
        return result_error;
    return writeRecord(index);
}

int MotorSettings::microstepDivisor() const
{
    const uint32_t mode = engine.MicrostepMode;
    // The mode number gives the power of two: mode 2 yields 1 << 1 = 2, mode 9 yields 1 << 8 =
    // 256; other modes give 1.
    if (mode >= MICROSTEP_MODE_FRAC_2 && mode <= MICROSTEP_MODE_FRAC_256)
        return 1 << (mode - 1);
    return 1;
}

bool MotorSettings::saveToFile(QSettings& file) const
{
    return profileLayout().save(file, this);
}

bool MotorSettings::loadFromFile(QSettings& file, QString& report)
{
    const ProfileLayout& layout = profileLayout();
    std::vector<bool> keyRead;
    // On failure valid is left as it was; on success it is set per record from which keys keyRead
    // marks as loaded.
    if (!layout.load(file, report, this, &keyRead))
        return false;

    markLoadedRecords(records, *this, layout, keyRead, valid);
    return true;
}
