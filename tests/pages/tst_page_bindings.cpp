/*
 * Builds each settings page through the factory, the way the settings dialog builds it, over motor
 * and stage containers whose fields all hold distinct values, and checks the page's field binder
 * against the table of expected widget-to-field bindings. fieldsOf lists every field of a
 * container with its byte offset and size. fillDistinct and variants write raw bytes at those
 * offsets, and BuiltPage shows the records in the widgets, reads widget states and captures what
 * the page stores. The first test rewrites one field at a time and edits one widget at a time,
 * then compares states and stored bytes field by field. The second test types probe texts into
 * each editable number box and checks that a refused text stores nothing and an accepted one comes
 * back as shown.
 */
#include <QtTest>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTextEdit>

#include <algorithm>
#include <cstring>
#include <memory>

#include "pages/ControllerPageWgt.h"
#include "pages/StagePageWgt.h"
#include "widgets/TypedText.h"
#include "settings_model/RecordFields.h"
#include "settingsdlg/SettingsPageFactory.h"
#include "support/PageRecords.h"

// Every bound widget of every controller and stage page against the field it stands for. A
// container whose every field holds a value of its own is shown; changing one field changes
// the widgets of that field and no other, and an edit of a widget changes its own field and no
// other. A box bound to its neighbour's field (Deceleration to Accel) fails both ways.

namespace {

// One field of a container, named as "record.Field" ("record.Field[2]" for an array element).
struct Field
{
    QString name;
    // Byte distance from the start of the whole MotorSettings or StageSettings object, not from
    // the record, because fieldsOf measures every field from the container's address.
    size_t offset;
    // Bytes the field occupies; for a text field this is the whole char array, terminator
    // included.
    size_t size;
    // True only for char arrays, which are filled and varied as NUL-terminated words rather than
    // as numbers.
    bool text;
};

// Each R(member, type) names one record member of MotorSettings and its type; BINDINGS_RECORD
// expands each into the block that lists that record's fields. A record missing here is never
// filled, varied or checked.
#define BINDINGS_MOTOR_RECORDS(R)                                                                              \
    R(engine, engine_settings_t) R(entype, entype_settings_t) R(pid, pid_settings_t) R(syncIn, sync_in_settings_t) \
    R(syncOut, sync_out_settings_t) R(edges, edges_settings_t) R(secure, secure_settings_t)                       \
    R(move, move_settings_t) R(feedback, feedback_settings_t) R(home, home_settings_t)                           \
    R(power, power_settings_t) R(brake, brake_settings_t) R(control, control_settings_t)                         \
    R(joystick, joystick_settings_t) R(ctp, ctp_settings_t) R(uart, uart_settings_t) R(extio, extio_settings_t)   \
    R(controllerName, controller_name_t)
// The same list for the records of StageSettings.
#define BINDINGS_STAGE_RECORDS(R)                                                                              \
    R(stageName, stage_name_t) R(stageInformation, stage_information_t) R(stageSettings, stage_settings_t)          \
    R(dcInformation, dc_information_t) R(dcSettings, dc_settings_t) R(stepInformation, step_information_t)        \
    R(stepSettings, step_settings_t) R(encoderInformation, encoder_information_t)                                \
    R(encoderSettings, encoder_settings_t) R(gearInformation, gear_information_t) R(gearSettings, gear_settings_t)

// Any scalar field, and any array whose elements are not char or uint32_t: one Field of sizeof the
// whole member, at its pointer distance from the container base.
template <typename T>
void addField(std::vector<Field>& out, const QString& name, const T& field, const char* base)
{
    out.push_back({name, size_t(reinterpret_cast<const char*>(&field) - base), sizeof field, false});
}
// Chosen over the generic overload for char arrays, so the whole array becomes a single text field
// of N bytes.
template <size_t N>
void addField(std::vector<Field>& out, const QString& name, const char (&field)[N], const char* base)
{
    out.push_back({name, size_t(field - base), N, true});
}
// Splits a uint32_t array into one 4-byte Field per element, each named with its index; an array
// of 3 under "control.Timeout" gives "control.Timeout[0]", "[1]" and "[2]".
template <size_t N>
void addField(std::vector<Field>& out, const QString& name, const uint32_t (&field)[N], const char* base)
{
    for (size_t i = 0; i < N; ++i)
        addField(out, name + QStringLiteral("[%1]").arg(i), field[i], base);
}

// Passed to TROV_FIELDS_<type>, which calls it with three arguments for each field; only the name
// is used, both to label the field and to address record.name.
#define BINDINGS_FIELD(name, kind, compare) addField(out, prefix + QStringLiteral(#name), record.name, base);
// Opens a block for each record so that record and prefix can be declared again for the next one;
// uses out, base and c from the enclosing fieldsOf. For member move the prefix is "move.".
#define BINDINGS_RECORD(member, type)                               \
    {                                                               \
        const auto& record = c.member;                              \
        const QString prefix = QStringLiteral(#member ".");         \
        TROV_FIELDS_##type(BINDINGS_FIELD)                          \
    }
// Fields come out in the order of the record list and of each record's field list, which fixes the
// numbering fillDistinct gives them.
std::vector<Field> fieldsOf(const MotorSettings& c)
{
    std::vector<Field> out;
    // Offsets are taken from the container's own address, so base(), stored() and the tests can
    // apply them to any object of the same type.
    const char* base = reinterpret_cast<const char*>(&c);
    BINDINGS_MOTOR_RECORDS(BINDINGS_RECORD)
    return out;
}
std::vector<Field> fieldsOf(const StageSettings& c)
{
    std::vector<Field> out;
    const char* base = reinterpret_cast<const char*>(&c);
    BINDINGS_STAGE_RECORDS(BINDINGS_RECORD)
    return out;
}
#undef BINDINGS_RECORD
#undef BINDINGS_FIELD

// A value of its own in every field: small, distinct, inside most boxes' ranges.
template <typename Container>
void fillDistinct(Container& c)
{
    // Writes through raw offsets; the container is only ever treated as bytes here.
    char* base = reinterpret_cast<char*>(&c);
    // Counts across the whole container, not per record, so no two fields get the same number.
    int i = 0;
    for (const Field& f : fieldsOf(c)) {
        ++i;
        // The array is cleared first so the word is followed by NULs; at most size - 1 bytes are
        // copied, so a terminator always remains. Field 12 of a 4-byte array gets "t12".
        if (f.text) {
            std::memset(base + f.offset, 0, f.size);
            const QByteArray word = "t" + QByteArray::number(i);
            std::memcpy(base + f.offset, word.constData(), std::min(size_t(word.size()), f.size - 1));
        } else if (f.size == 4) {
            const uint32_t value = uint32_t(3 + 2 * i);
            std::memcpy(base + f.offset, &value, 4);
        } else if (f.size == 8) {
            const int64_t value = 3 + 2 * i;
            std::memcpy(base + f.offset, &value, 8);
        }
    }
}

// The other values a field is given, one at a time, until its widget shows something else:
// steps, small codes, single bits, a few floats, and the entries' data of the page's combos.
std::vector<QByteArray> variants(const Field& f, const char* base, const std::vector<uint32_t>& entries)
{
    // Text fields have one variant: "other" padded with NULs to the field size, or cut at it; a
    // 4-byte field gets "othe" with no terminator.
    std::vector<QByteArray> out;
    if (f.text) {
        out.push_back(QByteArray("other").leftJustified(int(f.size), '\0', true));
        return out;
    }
    // Fields that are neither text nor 4 bytes have no variants, so the test reports them as not
    // shown.
    if (f.size != 4)
        return out;
    // The value the field holds now, as written by fillDistinct or left by an earlier write.
    uint32_t value;
    std::memcpy(&value, base + f.offset, 4);
    // Combo entry data is tried first, for codes that no step or small number reaches.
    std::vector<uint32_t> values = entries;
    // Steps up from the current value; unsigned arithmetic wraps past the top.
    for (uint32_t step : {1u, 10u, 100u, 1000u, 100000u})
        values.push_back(value + step);
    // One below; a value of 0 gives 0xFFFFFFFF.
    values.push_back(value - 1);
    // Every code from 0 to 127, for fields whose widgets show a small set of codes.
    for (uint32_t small = 0; small < 0x80; ++small)
        values.push_back(small);
    // Each bit alone and the current value with that bit flipped, so every flag bit is both set
    // and cleared once; value 5 with bit 1 flipped gives 7.
    for (int bit = 0; bit < 32; ++bit) {
        values.push_back(1u << bit);
        values.push_back(value ^ (1u << bit));
    }
    // The bit patterns of three ordinary floats, for float fields: the integers above read as
    // floats are tiny or denormal values.
    for (float other : {1.5f, 25.0f, 1000.0f}) {
        uint32_t bits;
        std::memcpy(&bits, &other, 4);
        values.push_back(bits);
    }
    // Each value becomes 4 bytes in host order; the test tries them in this order and stops at the
    // first that changes the widget.
    for (uint32_t v : values)
        out.push_back(QByteArray(reinterpret_cast<const char*>(&v), 4));
    return out;
}

// A comparable string for a widget's state: text without prefix and suffix for the two spin box
// types, the index for a combo, "0" or "1" for checkable widgets. Any other type gives an empty
// string, so changes in it never count.
QString stateOf(QWidget* w)
{
    if (auto* box = qobject_cast<QSpinBox*>(w))
        return box->cleanText();
    if (auto* box = qobject_cast<QDoubleSpinBox*>(w))
        return box->cleanText();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return QString::number(combo->currentIndex());
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return QString::number(button->isChecked());
    if (auto* group = qobject_cast<QGroupBox*>(w))
        return QString::number(group->isChecked());
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* edit = qobject_cast<QTextEdit*>(w))
        return edit->toPlainText();
    return QString();
}

// One edit, whatever the widget's state: a step, a toggle, the next entry, a letter more. False
// for a widget that takes none (read-only, a checked radio button).
bool edit(QWidget* w)
{
    // Steps up, and steps down instead when stepping up leaves the text unchanged, as it does at
    // the maximum. It returns false only when neither step changes the text, such as when the
    // minimum equals the maximum.
    if (auto* box = qobject_cast<QAbstractSpinBox*>(w)) {
        if (box->isReadOnly())
            return false;
        const QString before = box->text();
        box->stepBy(1);
        if (box->text() == before)
            box->stepBy(-1);
        return box->text() != before;
    }
    // A combo with fewer than two entries has nothing to move to; the last index wraps to 0.
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->count() < 2)
            return false;
        combo->setCurrentIndex((combo->currentIndex() + 1) % combo->count());
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        // A checked radio button is left only by checking another.
        if (button->isChecked() && button->autoExclusive())
            return false;
        // Toggles any other button, including an unchecked radio button, which checking moves the
        // group to.
        button->setChecked(!button->isChecked());
        return true;
    }
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
        // A group box is toggled through its checked state, the state stateOf reads.
        group->setChecked(!group->isChecked());
        return true;
    }
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        if (line->isReadOnly())
            return false;
        // One more letter at the end, so the text always differs from what it was.
        line->setText(line->text() + QStringLiteral("x"));
        return true;
    }
    if (auto* text = qobject_cast<QTextEdit*>(w)) {
        if (text->isReadOnly())
            return false;
        text->setPlainText(text->toPlainText() + QStringLiteral("x"));
        return true;
    }
    return false;
}

// Built from the factory with its records, as the settings dialog builds it.
struct BuiltPage
{
    // Declared before widget so it is constructed first, since the widget is created with
    // records.context(), and destroyed after the widget.
    PageRecords records;
    std::unique_ptr<QWidget> widget;
    ControllerPageWgt* controller = nullptr;
    StagePageWgt* stage = nullptr;

    // position is the factory's page index; both casts fail for pages of other types, and bound()
    // is then false. Both containers are filled even though a page reads only one.
    explicit BuiltPage(int position) : widget(SettingsPageFactory::create(position, records.context()))
    {
        controller = qobject_cast<ControllerPageWgt*>(widget.get());
        stage = qobject_cast<StagePageWgt*>(widget.get());
        fillDistinct(records.motor);
        fillDistinct(records.stage);
        // Sets the engine type in the record and on the page to the same value after the fill, so
        // the page and its record agree instead of the page using the distinct value fillDistinct
        // wrote.
        records.motor.entype.EngineType = 3;
        if (controller)
            controller->setEngineType(3);
    }
    bool bound() const { return controller || stage; }
    // The number boxes the operator can type into.
    QList<QAbstractSpinBox*> typedBoxes() const
    {
        QList<QAbstractSpinBox*> out;
        // An unbound page yields an empty list; read-only boxes are left out because nothing can
        // be typed into them.
        for (QWidget* w : bound() ? binder().widgets() : std::vector<QWidget*>())
            if (auto* box = qobject_cast<QAbstractSpinBox*>(w); box && !box->isReadOnly())
                out << box;
        return out;
    }
    // Called only where bound() holds: typedBoxes checks it, and the tests run only for pages
    // their data functions found bound.
    const FieldBinder& binder() const { return controller ? controller->fieldBinder() : stage->fieldBinder(); }
    // Points into records itself, so bytes written through it are what the next show() displays.
    char* base() { return controller ? reinterpret_cast<char*>(&records.motor) : reinterpret_cast<char*>(&records.stage); }
    std::vector<Field> fields() { return controller ? fieldsOf(records.motor) : fieldsOf(records.stage); }
    void show()
    {
        // Writes the records into the widgets; every read of widget states in the tests is
        // preceded by one.
        if (controller)
            controller->FromClassToUi();
        else
            stage->FromClassToUi();
    }
    // What the page stores into a copy of its records.
    QByteArray stored()
    {
        if (controller) {
            // The copy starts from the current records, so fields the page does not write keep
            // their values and a byte-wise comparison sees only what the page stores. records
            // itself is never changed.
            MotorSettings copy(records.motor);
            controller->FromUiToClass(&copy);
            return QByteArray(reinterpret_cast<const char*>(&copy), int(sizeof copy));
        }
        StageSettings copy(records.stage);
        stage->FromUiToClass(&copy);
        return QByteArray(reinterpret_cast<const char*>(&copy), int(sizeof copy));
    }
    QStringList states()
    {
        QStringList out;
        for (QWidget* w : binder().widgets())
            out << stateOf(w);
        return out;
    }
};

// Falls back to the class name for a widget without an object name, so such widgets can never
// match a table row.
QString describe(QWidget* w) { return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName(); }

using P = SettingsPage;

// Each bound widget by page, in binding order, and the fields it shows.
struct Binding
{
    SettingsPage page;
    const char* widget;
    // Space-separated field names. One widget may stand for several fields, such as a value and
    // its micro-step part, and several widgets may share one flags field.
    const char* fields;
};

// Within each page the rows must follow the binder's order exactly: the first test compares the
// name lists as they are and then indexes the expected fields by widget position.
const Binding bindings[] = {
        {P::Borders, "encoderBtn", "edges.BorderFlags"},
        {P::Borders, "switchBtn", "edges.BorderFlags"},
        {P::Borders, "stopLeftChk", "edges.BorderFlags"},
        {P::Borders, "stopRightChk", "edges.BorderFlags"},
        {P::Borders, "borderMissetChk", "edges.BorderFlags"},
        {P::Borders, "pushed1Lst", "edges.EnderFlags"},
        {P::Borders, "pushed2Lst", "edges.EnderFlags"},
        {P::Borders, "border1Lst", "edges.EnderFlags"},
        {P::Borders, "leftBorderBox", "edges.LeftBorder edges.uLeftBorder"},
        {P::Borders, "rightBorderBox", "edges.RightBorder edges.uRightBorder"},
        {P::MaximumRatings, "LowVoltageOffBox", "secure.LowUpwrOff"},
        {P::MaximumRatings, "MaxCurrentPwrBox", "secure.CriticalIpwr"},
        {P::MaximumRatings, "MaxVoltagePwrBox", "secure.CriticalUpwr"},
        {P::MaximumRatings, "MaxCurrentUsbBox", "secure.CriticalIusb"},
        {P::MaximumRatings, "MaxVoltageUsbBox", "secure.CriticalUusb"},
        {P::MaximumRatings, "MinVoltageUsbBox", "secure.MinimumUusb"},
        {P::MaximumRatings, "MaxTempBox", "secure.CriticalT"},
        {P::MaximumRatings, "overheatBox", "secure.Flags"},
        {P::MaximumRatings, "lowVoltageBox", "secure.Flags"},
        {P::MaximumRatings, "bridgeBox", "secure.Flags"},
        {P::MaximumRatings, "borderMissetBox", "secure.Flags"},
        {P::MaximumRatings, "stickyAlarmBox", "secure.Flags"},
        {P::MotorType, "dcMotorBtn", "entype.EngineType"},
        {P::MotorType, "bldcMotorBtn", "entype.EngineType"},
        {P::MotorType, "stepperMotorBtn", "entype.EngineType"},
        {P::MotorType, "discreteDriverBtn", "entype.DriverType"},
        {P::MotorType, "integrateDriverBtn", "entype.DriverType"},
        {P::MotorType, "extDriverBtn", "entype.DriverType"},
        {P::DcMotor, "voltageChk", "engine.EngineFlags"},
        {P::DcMotor, "currentChk", "engine.EngineFlags"},
        {P::DcMotor, "limitSpeedChk", "engine.EngineFlags"},
        {P::DcMotor, "playChk", "engine.EngineFlags"},
        {P::DcMotor, "reversChk", "engine.EngineFlags"},
        {P::DcMotor, "useMaxSpeedChk", "engine.EngineFlags"},
        {P::DcMotor, "accelChk", "engine.EngineFlags"},
        {P::DcMotor, "voltageBox", "engine.NomVoltage"},
        {P::DcMotor, "currentBox", "engine.NomCurrent"},
        {P::DcMotor, "rpmBox", "engine.NomSpeed"},
        {P::DcMotor, "playBox", "engine.Antiplay"},
        {P::DcMotor, "speedBox", "move.Speed"},
        {P::DcMotor, "antiplaySpeedBox", "move.AntiplaySpeed"},
        {P::DcMotor, "accelBox", "move.Accel"},
        {P::DcMotor, "decelBox", "move.Decel"},
        {P::DcMotor, "cptBox", "feedback.IPS"},
        {P::DcMotor, "encoderReverseChk", "feedback.FeedbackFlags"},
        {P::DcMotor, "potentRadio", "feedback.FeedbackType"},
        {P::DcMotor, "encoderRadio", "feedback.FeedbackType"},
        {P::BldcMotor, "voltageChk", "engine.EngineFlags"},
        {P::BldcMotor, "currentChk", "engine.EngineFlags"},
        {P::BldcMotor, "limitSpeedChk", "engine.EngineFlags"},
        {P::BldcMotor, "playChk", "engine.EngineFlags"},
        {P::BldcMotor, "reversChk", "engine.EngineFlags"},
        {P::BldcMotor, "useMaxSpeedChk", "engine.EngineFlags"},
        {P::BldcMotor, "accelChk", "engine.EngineFlags"},
        {P::BldcMotor, "voltageBox", "engine.NomVoltage"},
        {P::BldcMotor, "currentBox", "engine.NomCurrent"},
        {P::BldcMotor, "rpmBox", "engine.NomSpeed"},
        {P::BldcMotor, "playBox", "engine.Antiplay"},
        {P::BldcMotor, "speedBox", "move.Speed"},
        {P::BldcMotor, "antiplaySpeedBox", "move.AntiplaySpeed"},
        {P::BldcMotor, "accelBox", "move.Accel"},
        {P::BldcMotor, "decelBox", "move.Decel"},
        {P::BldcMotor, "cptBox", "feedback.IPS"},
        {P::BldcMotor, "encoderReverseChk", "feedback.FeedbackFlags"},
        {P::BldcMotor, "noneRadio", "feedback.FeedbackType"},
        {P::BldcMotor, "hallRadio", "feedback.FeedbackType"},
        {P::BldcMotor, "potentRadio", "feedback.FeedbackType"},
        {P::BldcMotor, "encoderRadio", "feedback.FeedbackType"},
        {P::StepperMotor, "limitSpeedChk", "engine.EngineFlags"},
        {P::StepperMotor, "playChk", "engine.EngineFlags"},
        {P::StepperMotor, "reversChk", "engine.EngineFlags"},
        {P::StepperMotor, "useMaxSpeedChk", "engine.EngineFlags"},
        {P::StepperMotor, "accelChk", "engine.EngineFlags"},
        {P::StepperMotor, "ratedCurrBox", "engine.NomCurrent"},
        {P::StepperMotor, "maxSpeedBox", "engine.NomSpeed engine.uNomSpeed engine.MicrostepMode"},
        {P::StepperMotor, "playBox", "engine.Antiplay"},
        {P::StepperMotor, "speedBox", "engine.MicrostepMode move.Speed move.uSpeed"},
        {P::StepperMotor, "antiplaySpeedBox", "engine.MicrostepMode move.AntiplaySpeed move.uAntiplaySpeed"},
        {P::StepperMotor, "accelBox", "move.Accel"},
        {P::StepperMotor, "decelBox", "move.Decel"},
        {P::StepperMotor, "stepsPerTurnBox", "engine.StepsPerRev"},
        {P::StepperMotor, "stepmodeBox", "engine.MicrostepMode"},
        {P::StepperMotor, "encoderRadio", "feedback.FeedbackType"},
        {P::StepperMotor, "potentRadio", "feedback.FeedbackType"},
        {P::StepperMotor, "feedbackNoneRadio", "feedback.FeedbackType"},
        {P::StepperMotor, "cptBox", "feedback.IPS"},
        {P::StepperMotor, "encoderReverseChk", "feedback.FeedbackFlags"},
        {P::Power, "holdCurrentSpin", "power.HoldCurrent"},
        {P::Power, "currReductDelaySpin", "power.CurrReductDelay"},
        {P::Power, "powerOffDelaySpin", "power.PowerOffDelay"},
        {P::Power, "smoothCurrentSpin", "power.CurrentSetTime"},
        {P::Power, "powerOffChk", "power.PowerFlags"},
        {P::Power, "currentReductChk", "power.PowerFlags"},
        {P::Power, "smoothCurrentChk", "power.PowerFlags"},
        {P::Brake, "brakeControlChk", "brake.BrakeFlags"},
        {P::Brake, "powerOffChk", "brake.BrakeFlags"},
        {P::Brake, "t1Spin", "brake.t1"},
        {P::Brake, "t2Spin", "brake.t2"},
        {P::Brake, "t3Spin", "brake.t3"},
        {P::Brake, "t4Spin", "brake.t4"},
        {P::Control, "modeCombo", "control.Flags"},
        {P::Control, "leftCombo", "control.Flags"},
        {P::Control, "rightCombo", "control.Flags"},
        {P::Control, "speedBox0", "control.MaxSpeed[0] control.uMaxSpeed[0]"},
        {P::Control, "speedBox1", "control.MaxSpeed[1] control.uMaxSpeed[1]"},
        {P::Control, "speedBox2", "control.MaxSpeed[2] control.uMaxSpeed[2]"},
        {P::Control, "speedBox3", "control.MaxSpeed[3] control.uMaxSpeed[3]"},
        {P::Control, "speedBox4", "control.MaxSpeed[4] control.uMaxSpeed[4]"},
        {P::Control, "speedBox5", "control.MaxSpeed[5] control.uMaxSpeed[5]"},
        {P::Control, "speedBox6", "control.MaxSpeed[6] control.uMaxSpeed[6]"},
        {P::Control, "speedBox7", "control.MaxSpeed[7] control.uMaxSpeed[7]"},
        {P::Control, "speedBox8", "control.MaxSpeed[8] control.uMaxSpeed[8]"},
        {P::Control, "speedBox9", "control.MaxSpeed[9] control.uMaxSpeed[9]"},
        {P::Control, "timeoutBox0", "control.Timeout[0]"},
        {P::Control, "timeoutBox1", "control.Timeout[1]"},
        {P::Control, "timeoutBox2", "control.Timeout[2]"},
        {P::Control, "timeoutBox3", "control.Timeout[3]"},
        {P::Control, "timeoutBox4", "control.Timeout[4]"},
        {P::Control, "timeoutBox5", "control.Timeout[5]"},
        {P::Control, "timeoutBox6", "control.Timeout[6]"},
        {P::Control, "timeoutBox7", "control.Timeout[7]"},
        {P::Control, "timeoutBox8", "control.Timeout[8]"},
        {P::Control, "lowEndSpin", "joystick.JoyLowEnd"},
        {P::Control, "centerSpin", "joystick.JoyCenter"},
        {P::Control, "highEndSpin", "joystick.JoyHighEnd"},
        {P::Control, "expFactorSpin", "joystick.ExpFactor"},
        {P::Control, "deadZoneSpin", "joystick.DeadZone"},
        {P::Control, "reverseChk", "joystick.JoyFlags"},
        {P::PositionControl, "ctpGroup", "ctp.CTPFlags"},
        {P::PositionControl, "alarmChk", "ctp.CTPFlags"},
        {P::PositionControl, "revSensInvChk", "ctp.CTPFlags"},
        {P::PositionControl, "minErrorSpin", "ctp.CTPMinError"},
        {P::PositionControl, "baseCombo", "ctp.CTPFlags"},
        {P::HomePosition, "fastSpeedBox", "home.FastHome home.uFastHome"},
        {P::HomePosition, "slowSpeedBox", "home.SlowHome home.uSlowHome"},
        {P::HomePosition, "deltaBox", "home.HomeDelta home.uHomeDelta"},
        {P::HomePosition, "dirFastBox", "home.HomeFlags"},
        {P::HomePosition, "dirBox", "home.HomeFlags"},
        {P::HomePosition, "fromEndChk", "home.HomeFlags"},
        {P::HomePosition, "halfRevChk", "home.HomeFlags"},
        {P::HomePosition, "StopCondBox", "home.HomeFlags"},
        {P::HomePosition, "StopCondBox_2", "home.HomeFlags"},
        {P::Pid, "pCurBox", "pid.KpI"},
        {P::Pid, "iCurBox", "pid.KiI"},
        {P::Pid, "dCurBox", "pid.KdI"},
        {P::Pid, "pVoltBox", "pid.KpU"},
        {P::Pid, "iVoltBox", "pid.KiU"},
        {P::Pid, "dVoltBox", "pid.KdU"},
        {P::Pid, "pSpeedBox", "pid.KpSpeed"},
        {P::Pid, "iSpeedBox", "pid.KiSpeed"},
        {P::Pid, "dSpeedBox", "pid.KdSpeed"},
        {P::Pid, "pPosBox", "pid.KpPos"},
        {P::Pid, "iPosBox", "pid.KiPos"},
        {P::Pid, "dPosBox", "pid.KdPos"},
        {P::TtlSync, "clutterTimeBox", "syncIn.ClutterTime"},
        {P::TtlSync, "syncInEnabledChk", "syncIn.SyncInFlags"},
        {P::TtlSync, "syncInInvertChk", "syncIn.SyncInFlags"},
        {P::TtlSync, "absolutePositionChk", "syncIn.SyncInFlags"},
        {P::TtlSync, "positionBox", "syncIn.Position syncIn.uPosition"},
        {P::TtlSync, "speedBox", "syncIn.Speed syncIn.uSpeed"},
        {P::TtlSync, "syncOutEnabledChk", "syncOut.SyncOutFlags"},
        {P::TtlSync, "syncOutInvertChk", "syncOut.SyncOutFlags"},
        {P::TtlSync, "pulseWidthBox", "syncOut.SyncOutPulseSteps"},
        {P::TtlSync, "pulseUnitBox", "syncOut.SyncOutFlags"},
        {P::TtlSync, "state1Radio", "syncOut.SyncOutFlags"},
        {P::TtlSync, "state0Radio", "syncOut.SyncOutFlags"},
        {P::TtlSync, "onStartChk", "syncOut.SyncOutFlags"},
        {P::TtlSync, "onStopChk", "syncOut.SyncOutFlags"},
        {P::TtlSync, "everyChk", "syncOut.SyncOutFlags"},
        {P::TtlSync, "periodBox", "syncOut.SyncOutPeriod"},
        {P::Uart, "speedCombo", "uart.Speed"},
        {P::Uart, "parityChk", "uart.UARTSetupFlags"},
        {P::Uart, "parityCombo", "uart.UARTSetupFlags"},
        {P::Uart, "stopBitsCombo", "uart.UARTSetupFlags"},
        {P::Extio, "outputChk", "extio.EXTIOSetupFlags"},
        {P::Extio, "invertChk", "extio.EXTIOSetupFlags"},
        {P::Extio, "inModeCombo", "extio.EXTIOModeFlags"},
        {P::Extio, "outModeCombo", "extio.EXTIOModeFlags"},
        {P::AboutDevice, "friendlyName", "controllerName.ControllerName"},
        {P::PositionerName, "positionerName", "stageName.PositionerName"},
        {P::Stage, "manufacturerEdit", "stageInformation.Manufacturer"},
        {P::Stage, "seriesEdit", "stageInformation.Series"},
        {P::Stage, "anumberEdit", "stageInformation.ArticleNumber"},
        {P::Stage, "descEdit", "stageInformation.Description"},
        {P::Stage, "LeadPitchSpin", "stageSettings.LeadScrewPitch"},
        {P::Stage, "unitsEdit", "stageSettings.Units"},
        {P::Stage, "maxSpeedSpin", "stageSettings.MaxSpeed"},
        {P::Stage, "travelRangeSpin", "stageSettings.TravelRange"},
        {P::Stage, "supV1Spin", "stageSettings.SupplyVoltage1"},
        {P::Stage, "supV2Spin", "stageSettings.SupplyVoltage2"},
        {P::Stage, "MaxCurrSpin", "stageSettings.MaxCurrentConsumption"},
        {P::Stage, "HLoadSpin", "stageSettings.HorizontalLoadCapacity"},
        {P::Stage, "VLoadSpin", "stageSettings.VerticalLoadCapacity"},
        {P::StageDcMotor, "manufacturerEdit", "dcInformation.Manufacturer"},
        {P::StageDcMotor, "seriesEdit", "dcInformation.Series"},
        {P::StageDcMotor, "anumEdit", "dcInformation.ArticleNumber"},
        {P::StageDcMotor, "descEdit", "dcInformation.Description"},
        {P::StageDcMotor, "nomVoltSpin", "dcSettings.NominalVoltage"},
        {P::StageDcMotor, "NoLoadSpeedSpin", "dcSettings.NoLoadSpeed"},
        {P::StageDcMotor, "NoLoadCurrSpin", "dcSettings.NoLoadCurrent"},
        {P::StageDcMotor, "StallTorqSpin", "dcSettings.StallTorque"},
        {P::StageDcMotor, "MaxContCurrSpin", "dcSettings.MaxContinuousCurrent"},
        {P::StageDcMotor, "ResistSpin", "dcSettings.TerminalResistance"},
        {P::StageDcMotor, "InductSpin", "dcSettings.TerminalInductance"},
        {P::StageDcMotor, "torqConstSpin", "dcSettings.TorqueConstant"},
        {P::StageDcMotor, "speedConstSpin", "dcSettings.SpeedConstant"},
        {P::StageDcMotor, "SpeedTorqGradSpin", "dcSettings.SpeedTorqueGradient"},
        {P::StageDcMotor, "MConstSpin", "dcSettings.MechanicalTimeConstant"},
        {P::StageDcMotor, "RInertSpin", "dcSettings.RotorInertia"},
        {P::StageStepperMotor, "manufacturerEdit", "stepInformation.Manufacturer"},
        {P::StageStepperMotor, "seriesEdit", "stepInformation.Series"},
        {P::StageStepperMotor, "anumEdit", "stepInformation.ArticleNumber"},
        {P::StageStepperMotor, "descEdit", "stepInformation.Description"},
        {P::StageStepperMotor, "nomVoltSpin", "stepSettings.NominalVoltage"},
        {P::StageStepperMotor, "currWindingSpin", "stepSettings.CurrentPerWinding"},
        {P::StageStepperMotor, "holdTorqSpin", "stepSettings.HoldingTorque"},
        {P::StageStepperMotor, "resistSpin", "stepSettings.ResistancePerWinding"},
        {P::StageStepperMotor, "inductSpin", "stepSettings.InductancePerWinding"},
        {P::StageStepperMotor, "inertiaSpin", "stepSettings.RotorInertia"},
        {P::StageStepperMotor, "maxSpeedSpin", "stepSettings.MaxSpeed"},
        {P::StageEncoder, "manufacturerEdit", "encoderInformation.Manufacturer"},
        {P::StageEncoder, "seriesEdit", "encoderInformation.Series"},
        {P::StageEncoder, "anumberEdit", "encoderInformation.ArticleNumber"},
        {P::StageEncoder, "descEdit", "encoderInformation.Description"},
        {P::StageEncoder, "MaxFreqSpin", "encoderSettings.MaxOperatingFrequency"},
        {P::StageEncoder, "supV1Spin", "encoderSettings.SupplyVoltage1"},
        {P::StageEncoder, "supV2Spin", "encoderSettings.SupplyVoltage2"},
        {P::StageEncoder, "MaxCurrSpin", "encoderSettings.MaxCurrentConsumption"},
        {P::StageEncoder, "OutTypeEdit", "encoderSettings.OutputType"},
        {P::StageGear, "manufacturerEdit", "gearInformation.Manufacturer"},
        {P::StageGear, "seriesEdit", "gearInformation.Series"},
        {P::StageGear, "anumberEdit", "gearInformation.ArticleNumber"},
        {P::StageGear, "descEdit", "gearInformation.Description"},
        {P::StageGear, "reduct1Spin", "gearSettings.Reduction1"},
        {P::StageGear, "reduct2Spin", "gearSettings.Reduction2"},
        {P::StageGear, "MaxContTorqSpin", "gearSettings.MaxContinuousTorque"},
        {P::StageGear, "MaxInSpeedSpin", "gearSettings.MaxInputSpeed"},
};

// The entries' data of the page's combos: codes a field takes that no step reaches (baud rates).
std::vector<uint32_t> entryData(QWidget* page)
{
    std::vector<uint32_t> out;
    // Every combo under the page, bound or not; items without data are skipped, and data is taken
    // as an unsigned number.
    for (QComboBox* combo : page->findChildren<QComboBox*>()) {
        for (int i = 0; i < combo->count(); ++i) {
            if (combo->itemData(i).isValid())
                out.push_back(combo->itemData(i).toUInt());
        }
    }
    return out;
}

// Texts typed into a number box: its limits and a number next to the lowest, as it writes them,
// and texts it cannot hold: a digit more than its top, a decimal comma, an exponent.
QStringList probes(QAbstractSpinBox* box)
{
    // For a QSpinBox: its minimum, its maximum and the number after the minimum (widened so a
    // minimum at the int limit does not overflow), then three texts it must refuse. With a maximum
    // of 100 the over-long text is "1009".
    if (auto* whole = qobject_cast<QSpinBox*>(box)) {
        const QString high = QString::number(whole->maximum());
        return {QString::number(whole->minimum()), high, QString::number(qint64(whole->minimum()) + 1), high + "9", "12,5", "1e3"};
    }
    // The step boxes too: they write their limits as they show them.
    auto* real = qobject_cast<QDoubleSpinBox*>(box);
    // A box that is neither spin box type gets empty limits and no digit for its top. The last
    // three texts are still ones the box must refuse.
    const QString high = real ? real->textFromValue(real->maximum()) : QString();
    return {real ? real->textFromValue(real->minimum()) : QString(), high,
            high.section(QRegularExpression("[. ]"), 0, 0) + "9", "12,5", "1e3"};
}

} // namespace

// Two data-driven tests run once per settings page: the first compares every bound widget of the
// page with the fields the table gives it, by showing changed field bytes and by storing edited
// widgets; the second types probe texts into every editable number box and checks how each text is
// stored and shown again.
class TestPageBindings : public QObject
{
    Q_OBJECT

private slots:
    void everyWidgetStandsForItsOwnField_data()
    {
        QTest::addColumn<int>("position");
        // A full page is built and dropped for each position just to find out whether it is bound;
        // only bound pages get a row.
        for (int position = 0; position < SettingsPageFactory::pageCount; ++position) {
            if (BuiltPage(position).bound())
                QTest::addRow("%s", SettingsPageFactory::treeText(position)) << position;
        }
    }

    void everyWidgetStandsForItsOwnField()
    {
        // Each row carries one page index; a fresh BuiltPage gives every row its own distinct
        // records.
        QFETCH(int, position);
        BuiltPage page(position);
        const std::vector<QWidget*> widgets = page.binder().widgets();
        std::vector<QStringList> expected;
        QStringList named;
        for (const Binding& row : bindings) {
            // settingsPageIndex maps the table's page enum to the factory position, so only this
            // page's rows are collected, in table order.
            if (settingsPageIndex(row.page) == position) {
                named << QString::fromLatin1(row.widget);
                expected.push_back(QString::fromLatin1(row.fields).split(' '));
            }
        }
        QStringList bound;
        for (QWidget* w : widgets)
            bound << describe(w);
        // Exact order and count must match; expected[w] below relies on widget w being table row w
        // of this page.
        QCOMPARE(bound, named);

        const std::vector<Field> fields = page.fields();
        // A table name that matches no field of the container fails the whole row at once, with
        // the name as the message.
        const auto fieldNamed = [&](const QString& name) {
            return std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.name == name; });
        };
        const std::vector<uint32_t> entries = entryData(page.widget.get());
        QStringList wrong;
        for (size_t w = 0; w < widgets.size(); ++w) {
            // Shown: another value in the field changes this widget, and only the widgets of
            // that field.
            for (const QString& name : expected[w]) {
                const auto field = fieldNamed(name);
                QVERIFY2(field != fields.end(), qPrintable(name));
                // The field's bytes before any variant, written back after each one so the next
                // variant and the next field start from the filled values.
                const QByteArray held(page.base() + field->offset, int(field->size));
                bool shown = false;
                for (const QByteArray& other : variants(*field, page.base(), entries)) {
                    // Shown again before each variant, so the states before differ from the states
                    // after only through this field.
                    page.show();
                    const QStringList before = page.states();
                    std::memcpy(page.base() + field->offset, other.constData(), field->size);
                    page.show();
                    const QStringList after = page.states();
                    std::memcpy(page.base() + field->offset, held.constData(), field->size);
                    // Any other widget that changes without listing this field is reported;
                    // widgets sharing a flags field may each change.
                    for (size_t o = 0; o < widgets.size(); ++o) {
                        if (after[int(o)] != before[int(o)] && !expected[o].contains(name))
                            wrong << QStringLiteral("%1 shows %2").arg(bound[int(o)], name);
                    }
                    // Stops at the first variant that changes this widget; if none does, the last
                    // result stays false.
                    shown = after[int(w)] != before[int(w)];
                    if (shown)
                        break;
                }
                if (!shown)
                    wrong << QStringLiteral("%1 does not show %2").arg(bound[int(w)], name);
            }

            // Edited: what the page stores changes in this widget's fields only.
            page.show();
            const QByteArray unedited = page.stored();
            // A widget that takes no edit is skipped without a report.
            if (!edit(widgets[w]))
                continue;
            const QByteArray edited = page.stored();
            QStringList changed;
            // Compares every field's bytes, so an edit that also writes a neighbour's field is
            // caught.
            for (const Field& f : fields) {
                if (unedited.mid(int(f.offset), int(f.size)) != edited.mid(int(f.offset), int(f.size)))
                    changed << f.name;
            }
            if (changed.isEmpty())
                wrong << QStringLiteral("an edit of %1 stores nothing").arg(bound[int(w)]);
            for (const QString& name : changed) {
                if (!expected[w].contains(name))
                    wrong << QStringLiteral("an edit of %1 changes %2").arg(bound[int(w)], name);
            }
        }
        // The same wrong widget can be reported once per variant tried; each message is kept once.
        wrong.removeDuplicates();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }

    // Typed into any number box of any page: a text the box takes is stored and shown again as
    // typed (no field clamps, truncates or wraps it); one it refuses stores nothing at all.
    void typedTextsAreStoredAsShownOrNotAtAll_data()
    {
        QTest::addColumn<int>("position");
        // Only pages with at least one editable number box get a row; unbound pages have none.
        for (int position = 0; position < SettingsPageFactory::pageCount; ++position)
            if (!BuiltPage(position).typedBoxes().isEmpty())
                QTest::addRow("%s", SettingsPageFactory::treeText(position)) << position;
    }

    void typedTextsAreStoredAsShownOrNotAtAll()
    {
        QFETCH(int, position);
        BuiltPage page(position);
        QStringList wrong;
        // Each probe starts from the records as filled, since the records are restored after every
        // accepted text.
        for (QAbstractSpinBox* box : page.typedBoxes()) {
            const QStringList texts = probes(box);
            for (int t = 0; t < texts.size(); ++t) {
                page.show();
                // What the page stores before typing, to compare with after a refused text.
                const QByteArray unedited = page.stored();
                // Typed as into a box its page has switched on.
                for (QWidget* on = box; on != page.widget.get(); on = on->parentWidget())
                    on->setEnabled(true);
                // Over the whole text, its unit too, as a triple click selects it.
                box->findChild<QLineEdit*>()->selectAll();
                QTest::keyClicks(box, texts[t]);
                const QString name = QStringLiteral("%1 \"%2\"").arg(describe(box), texts[t]);
                // Contains, not equals, because the box may show a prefix or suffix around the
                // typed text.
                if (!box->text().contains(texts[t]))
                    wrong << QStringLiteral("%1 shown as %2").arg(name, box->text());
                // TypedText::take returns an empty string when the box takes the text and a reason
                // when it refuses it. A refused text must leave the stored bytes as they were.
                const QString why = TypedText::take(box);
                const QString shown = box->text();
                const QByteArray stored = page.stored();
                if (!why.isEmpty()) {
                    if (stored != unedited)
                        wrong << name + " refused, stored";
                    continue;
                }
                // The last three probes are always texts the box must refuse, so taking one is
                // reported.
                if (t >= texts.size() - 3)
                    wrong << name + " taken";
                // Shown again from what was stored.
                char* base = page.base();
                // The records are saved, replaced by what the page stored, shown, and put back, so
                // the box's text after showing them can be compared with its text right after the
                // take.
                const QByteArray held(base, stored.size());
                std::memcpy(base, stored.constData(), size_t(stored.size()));
                page.show();
                if (box->text() != shown)
                    wrong << QStringLiteral("%1 stored as %2").arg(name, box->text());
                std::memcpy(base, held.constData(), size_t(held.size()));
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }
};

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the class with Q_OBJECT is declared in this file.
QTEST_MAIN(TestPageBindings)
#include "tst_page_bindings.moc"
