/*
 * Runs the settings dialog of one controller axis: a tree of pages on the left, with one page
 * shown at a time in a scroll area, and buttons that apply, reset, store and restore settings. The
 * constructor creates the settings containers and asks SettingsPageFactory for every page, passing
 * a context that points at them. It then wires the tree, the buttons, the firmware thread and the
 * update thread's samples. Pages copy values between their widgets and the containers through
 * FromUiToClass and FromClassToUi, while device reads and writes go through transfers and a
 * SettingsJobRunner, whose busy state gates the buttons in updateApplyEnabled. While
 * operationDepth is above zero, reload requests are only recorded in putOff for runPutOffReloads,
 * and the known mode and engine type decide which tree items are usable.
 */
#include "settingsdlg/SettingsDlg.h"

#include "ui_settingsdlg.h"

#include <QCloseEvent>
#include <QColor>
#include <QPalette>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>

#include "chartdlg/GraphSettings.h"
#include "common/FieldText.h"
#include "common/IniSaver.h"
#include "common/MessagePrompter.h"
#include "common/Paths.h"
#include "common/SettingsWriteReport.h"
#include "common/WindowPlacement.h"
#include "device/AxisCourier.h"
#include "device/ControllerSettings.h"
#include "device/DeviceInterface.h"
#include "device/FirmwareUpdateThread.h"
#include "device/SharedFlags.h"
#include "device/UpdateThread.h"
#include "log/LogSettings.h"
#include "log/MessageLog.h"
#include "widgets/ProgramResources.h"
#include "widgets/TypedText.h"
#include "pages/ControllerPageWgt.h"
#include "pages/PageAboutDeviceWgt.h"
#include "pages/PageMotorTypeWgt.h"
#include "pages/PagePositionerNameWgt.h"
#include "settings_model/MotorSettings.h"
#include "settings_model/ReconnectRead.h"
#include "settings_model/SettingsJob.h"
#include "settings_model/StageSettings.h"
#include "settings_model/CyclicSettings.h"
#include "settingsdlg/ApplyReport.h"
#include "settingsdlg/PageCyclicWgt.h"
#include "settingsdlg/PageSliderSetupWgt.h"
#include "settingsdlg/ProgramPageWgt.h"
#include "settingsdlg/SettingsJobRunner.h"
#include "settingsdlg/SettingsPageFactory.h"
#include "settingsdlg/SettingsTreeState.h"
#include "settings_model/SliderSettings.h"

namespace {

using P = SettingsPage;

// Engine type codes as held in entype.EngineType; motorPageOf maps each of these three to its
// motor page and any other code to P::Count.
constexpr unsigned int dcType = 1;
constexpr unsigned int stepperType = 3;
constexpr unsigned int bldcType = 5;

// Flags of a tree item that can be chosen; applyTreeState gives Qt::NoItemFlags instead to items
// not usable in the current state.
constexpr Qt::ItemFlags usableFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
// The form's width of the page tree, kept when its names need less.
constexpr int treeMinimumWidth = 200;

// Controller pages in transfer order; the motor page of the engine type goes after MotorType.
const P controllerPagesBeforeMotor[] = {P::AboutDevice, P::Borders, P::Extio, P::MaximumRatings, P::MotorType};
// AllPagesFromUiToClass walks these two arrays around the single motor page, so this order is the
// order in which the pages write into the target record.
const P controllerPagesAfterMotor[] = {P::HomePosition, P::Pid,   P::TtlSync, P::Uart,
                                       P::Power,        P::Brake, P::Control, P::PositionControl};

// Program pages in the order of their profile groups.
const P programPages[] = {P::Cyclic,           P::ProgramConfiguration, P::LogSettings,
                          P::GraphSetup,       P::PositionCurve,        P::SpeedCurve,
                          P::EncoderCurve,     P::FlagsCurve,           P::EngineVoltageCurve,
                          P::EngineCurrentCurve, P::PowerVoltageCurve,  P::PowerCurrentCurve,
                          P::UsbVoltageCurve,  P::UsbCurrentCurve,      P::WindingAVoltageCurve,
                          P::WindingBVoltageCurve, P::WindingCVoltageCurve, P::WindingACurrentCurve,
                          P::WindingBCurrentCurve, P::WindingCCurrentCurve, P::PwmCurve,
                          P::TemperatureCurve, P::JoyCurve,             P::PotCurve};
// redrawProgramPages, programPagesToRecords and both file methods loop over this array, so adding
// or removing an entry breaks the build until the count here is changed too.
static_assert(sizeof programPages / sizeof *programPages == 24, "four pages and twenty curves");

// Pages whose display follows the engine type.
const P engineTypePages[] = {P::TtlSync, P::Cyclic, P::ProgramConfiguration, P::HomePosition, P::Borders, P::Control};

// P::Count means that the type has no motor page, for example code 0 or 2; controllerPositionsFor
// tests for it before appending.
P motorPageOf(unsigned int engineType)
{
    switch (engineType) {
    case dcType:
        return P::DcMotor;
    case bldcType:
        return P::BldcMotor;
    case stepperType:
        return P::StepperMotor;
    default:
        return P::Count;
    }
}

} // namespace

// Builds the list from the five pages before the motor, then the motor page when the type has one,
// then the eight pages after it. stepperType gives 14 positions and an unknown type gives 13.
QList<SettingsPage> SettingsDlg::controllerPositionsFor(unsigned int engineType)
{
    QList<P> list;
    for (P position : controllerPagesBeforeMotor)
        list.append(position);
    if (motorPageOf(engineType) != P::Count)
        list.append(motorPageOf(engineType));
    for (P position : controllerPagesAfterMotor)
        list.append(position);
    return list;
}

namespace {

// Only letters, digits, '_' and '-' may reach a file name.
QString fileNamePart(const QString& text)
{
    // Characters outside the set are dropped, not replaced: "AB 12/x" becomes "AB12x", and a text
    // with none of the kept characters gives an empty string.
    QString kept;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-')
            kept.append(c);
    }
    return kept;
}

// Calls an int-returning invokable by name. It gives false when object is null or offers no such
// method, and *value then keeps what it held.
bool invokeIntGetter(QObject* object, const char* name, int* value)
{
    return object && QMetaObject::invokeMethod(object, name, Qt::DirectConnection, Q_RETURN_ARG(int, *value));
}

} // namespace

SettingsDlg::SettingsDlg(QWidget* parent, UpdateThread* updateThread, DeviceInterface* gateway, bool multiaxis,
                         AxisCourier& courier, StartRead startRead)
    : QDialog(parent), multiaxis(multiaxis), gateway(gateway), updateThread(updateThread), ui(new Ui::SettingsDlg)
{
    loadProgramResources();
    // With StartRead::Now the basic motor records, the controller identity and the mode are read
    // at once; otherwise no read is made here.
    const bool readNow = startRead == StartRead::Now;
    motorSettings = new MotorSettings(updateThread->deviceHandle, gateway);
    if (readNow)
        motorSettings->readBasicFromDevice();
    controllerSettings =
        new ControllerSettings(updateThread->deviceHandle, gateway, &updateThread->deviceNameText, readNow);
    if (readNow) {
        const device_t handle = updateThread->deviceHandle->load();
        // The mode stays 0 when the handle is -1 or there is no gateway; controllerMode also
        // reports 0 whenever the handle is -1.
        knownMode = handle != -1 && gateway ? gateway->getMode(handle) : 0;
    }
    // The firmware thread is made before the pages, because initPages passes it to them through
    // the context.
    firmwareThread = new FirmwareUpdateThread(this, updateThread, gateway);
    cyclicSettings = new CyclicSettings();
    sliderSettings = new SliderSettings();
    graphSettings = new GraphSettings();
    stageSettings = new StageSettings(updateThread->deviceHandle, gateway);
    logSettings = new LogSettings();

    // setupUi must run before the runner line, initPages and the connects below, which all use the
    // layout, tree and buttons it builds.
    ui->setupUi(this);
    keepOnScreen(this);
    runner = new SettingsJobRunner(this, courier);
    // The line of the transfers, above the buttons.
    auto* transferLine = new QHBoxLayout;
    transferLine->addWidget(runner->line(), 1);
    transferLine->addWidget(runner->readAgainButton());
    // The runner's progress line and read-again button go in just above the button box, at the
    // box's index in the dialog layout.
    ui->dialogLayout->insertLayout(ui->dialogLayout->indexOf(ui->buttonBox), transferLine);
    // Each change of the runner's busy state re-gates the buttons, and the end of all transfers is
    // announced with SgnTransfersEnded.
    connect(runner, &SettingsJobRunner::busyChanged, this, [this](bool busy) {
        updateApplyEnabled();
        if (!busy)
            emit SgnTransfersEnded();
    });
    // Read-again asks for a full read; inside an operation this only marks putOff for a later
    // reload.
    connect(runner, &SettingsJobRunner::readAgainClicked, this, [this] { AllPagesFromDeviceToClassToUi(true, true); });
    // The page lookups below return widgets only after initPages has filled pages and treeItems,
    // so they must follow it.
    initPages();
    // The About page writes a new name through writeName, as a job of its own on the runner, not
    // through Apply.
    if (auto* about = qobject_cast<PageAboutDeviceWgt*>(page(P::AboutDevice)))
        about->setNameWriter([this](const controller_name_t& name) { writeName(name); });
    if (auto* typePage = controllerPage(P::MotorType))
        typePage->FromClassToUi();
    if (multiaxis) {
        // This dialog never writes stage records, so the name cannot be edited here.
        if (auto* namePage = qobject_cast<PagePositionerNameWgt*>(page(P::PositionerName)))
            namePage->setEditable(false);
        // In the multi-axis window the ProgramConfiguration branch starts disabled and folded;
        // applyTreeState later sets the flags from settingsTreeState, which is also given
        // multiaxis.
        treeItem(P::ProgramConfiguration)->setFlags(Qt::NoItemFlags);
        treeItem(P::ProgramConfiguration)->setExpanded(false);
    }

    connect(ui->treeWgt, &QTreeWidget::currentItemChanged, this, &SettingsDlg::OnCurItemChanged);
    connect(ui->buttonBox, &QDialogButtonBox::clicked, this, &SettingsDlg::OnBtnBoxClicked);
    connect(ui->restoreFlashBtn, &QPushButton::clicked, this, [this] { commands.restoreFromFlash(); });
    connect(ui->saveFlashBtn, &QPushButton::clicked, this, [this] { commands.saveToFlash(); });
    connect(ui->restoreFileBtn, &QPushButton::clicked, this, [this] { commands.restoreFromFile(); });
    connect(ui->saveFileBtn, &QPushButton::clicked, this, [this] { commands.saveToFile(); });
    connect(ui->compareFileBtn, &QPushButton::clicked, this, [this] { commands.compareFiles(); });
    QWidget* slider = page(P::ProgramConfiguration);
    // The slider page is searched for a child named UpdateBtn; without one, copying the slider's
    // bounds into Borders is not offered.
    if (auto* updateButton = slider->findChild<QAbstractButton*>(QStringLiteral("UpdateBtn")))
        connect(updateButton, &QAbstractButton::clicked, this, &SettingsDlg::OnUpdateSliderBdrBtnPressed);
    // By name: the real pages and their stand-ins declare the same signals.
    for (QWidget* changing : {page(P::Borders), slider})
        connect(changing, SIGNAL(SgnChangeValues()), this, SLOT(UpdateBtnEnable()));
    // This connect uses signature strings, so a page without this signal makes no connection, and
    // Qt only warns at run time.
    connect(page(P::MotorType), SIGNAL(SgnMotorTypeChanged(unsigned int)), this, SLOT(motorTypeChanged(unsigned int)));
    // Queued: Ok may close it from inside a courier's reply, and a failed save shows a box.
    connect(this, &QDialog::finished, this, &SettingsDlg::saveWindowParams, Qt::QueuedConnection);
    connect(firmwareThread, &FirmwareUpdateThread::update_finished, this, &SettingsDlg::firmwareUploaded);
    // A new run clears the failure flag of the last run before its own result can arrive.
    connect(firmwareThread, &QThread::started, this, [this] {
        firmwareFailed = false;
        updateApplyEnabled();
    });
    // A failed run has waited for the controller to be open again: in what mode is it now?
    connect(firmwareThread, &QThread::finished, this, [this] {
        // firmwareUploaded sets firmwareFailed when a failure arrives while the thread still runs.
        // The probe then waits for the thread to end, and exchange clears the flag so that it runs
        // only once.
        if (std::exchange(firmwareFailed, false))
            readModeAfterFailure();
        updateApplyEnabled();
    });
    // The latest sample says when the controller is lost or back, and in what mode.
    connect(updateThread, &UpdateThread::finished, this,
            [this](int, QDateTime, status_t, chart_data_t, analog_data_t, bool connected, int mode) {
                // Settings are offered only for a connected sample in mode 2; whyNoSettings
                // reports mode 1 as the bootloader and any other mode as lost.
                controllerReachable = connected && mode == 2;
                // A negative mode is taken as unknown and leaves knownMode as it was.
                if (connected && mode >= 0)
                    takeMode(mode);
                updateApplyEnabled();
            });

    ui->reconnectDelaySpin->hide();
    // setEngineType hands the container's type to the pages and the tree, and motorTypeChanged
    // then picks the unit texts for that same type.
    setEngineType();
    motorTypeChanged(motorSettings->entype.EngineType);
    // The title joins the manufacturer id text and the serial number with no space between them:
    // id "AB" with serial 123 gives "Settings AB123".
    setWindowTitle(tr("Settings") + QLatin1Char(' ')
                   + readFieldText(controllerSettings->deviceInformation.ManufacturerId)
                   + QString::number(controllerSettings->serialNumber));
    updateApplyEnabled();
}

SettingsDlg::~SettingsDlg()
{
    // Pages first (they point into the containers and at the firmware thread), then the
    // firmware thread, whose destructor waits for a run, then the containers.
    shownPage = nullptr;
    // shownPage is nulled before the pages are deleted, and the list is cleared so that page()
    // yields no deleted widget during the rest of the teardown.
    qDeleteAll(pages);
    pages.clear();
    delete firmwareThread;
    // The Ui struct goes after the pages and the thread; the widgets it points at belong to the
    // dialog itself.
    delete ui;
    delete motorSettings;
    delete controllerSettings;
    delete cyclicSettings;
    delete sliderSettings;
    delete logSettings;
    delete graphSettings;
    delete stageSettings;
}

// The XOR keeps only the flag bits that changed, so of EngineFlags only ENGINE_REVERSE counts. Two
// flag words that differ in every other bit are not a critical change, while a change of engine
// type, driver type, microstep mode or feedback type always is.
bool SettingsDlg::isCriticalChange(const MotorSettings& before, const MotorSettings& after)
{
    return before.entype.EngineType != after.entype.EngineType || before.entype.DriverType != after.entype.DriverType
           || before.engine.MicrostepMode != after.engine.MicrostepMode
           || before.feedback.FeedbackType != after.feedback.FeedbackType
           || ((before.engine.EngineFlags ^ after.engine.EngineFlags) & ENGINE_REVERSE) != 0;
}

// Both lookups index lists that initPages built in factory position order; QList::value gives
// nullptr for an index outside the list.
QWidget* SettingsDlg::page(SettingsPage position) const
{
    return pages.value(settingsPageIndex(position));
}

QTreeWidgetItem* SettingsDlg::treeItem(SettingsPage position) const
{
    return treeItems.value(settingsPageIndex(position));
}

// A page under the StageConfiguration branch is titled with the branch name first, for example
// "Stage / DC Motor" for a branch named "Stage". Other pages give their own text, and a position
// with no item gives an empty string.
QString SettingsDlg::pageTitle(SettingsPage position) const
{
    const QTreeWidgetItem* item = treeItem(position);
    if (!item)
        return QString();
    // A positioner page goes with its branch: "DC Motor" alone reads as the controller's own page.
    const QTreeWidgetItem* branch = item->parent();
    if (branch && branch == treeItem(P::StageConfiguration))
        return branch->text(0) + QStringLiteral(" / ") + item->text(0);
    return item->text(0);
}

// With no positions, the name of the call is returned instead of the titles, so a report never
// shows an empty list.
QString SettingsDlg::pageTitles(const QList<SettingsPage>& positions, const char* call) const
{
    QStringList names;
    for (P position : positions)
        names << pageTitle(position);
    return names.isEmpty() ? QString::fromLatin1(call) : names.join(QStringLiteral(", "));
}

// Null when the widget at that position is not a ControllerPageWgt, so every caller tests the
// result.
ControllerPageWgt* SettingsDlg::controllerPage(SettingsPage position) const
{
    return qobject_cast<ControllerPageWgt*>(page(position));
}

// Null for a position whose widget is not a ProgramPageWgt, which the loops over programPages
// skip.
ProgramPageWgt* SettingsDlg::programPage(SettingsPage position) const
{
    return qobject_cast<ProgramPageWgt*>(page(position));
}

void SettingsDlg::initPages()
{
    // Every page reaches its container through this context; the dialog's destructor deletes the
    // containers only after the pages.
    SettingsPageContext context;
    context.motorSettings = motorSettings;
    context.stageSettings = stageSettings;
    context.controllerSettings = controllerSettings;
    context.firmwareThread = firmwareThread;
    context.updateFirmwarePath = &updateFirmwarePath;
    context.updateThread = updateThread;
    context.cyclicSettings = cyclicSettings;
    context.logSettings = logSettings;
    context.graphSettings = graphSettings;
    context.sliderSettings = sliderSettings;

    // Positions run in factory order, and each parent must come before its children, since
    // treeItems.at(parent) reads an item already appended; a parent below zero makes a top-level
    // item.
    for (int position = 0; position < SettingsPageFactory::pageCount; ++position) {
        const int parent = SettingsPageFactory::parentPosition(position);
        auto* item = parent < 0 ? new QTreeWidgetItem(ui->treeWgt) : new QTreeWidgetItem(treeItems.at(parent));
        item->setFlags(usableFlags);
        treeItems.append(item);
        QWidget* built = SettingsPageFactory::create(position, context);
        // Pages start hidden, and OnCurItemChanged shows only one of them at a time.
        built->hide();
        pages.append(built);
        if (auto* controller = qobject_cast<ControllerPageWgt*>(built))
            controller->setUnitTexts(&dialogUnits);
    }
    // Texts are set only once every item exists, because retranslateTree walks the whole treeItems
    // list.
    retranslateTree();

    QWidget* about = page(P::AboutDevice);
    if (auto* aboutPage = controllerPage(P::AboutDevice))
        aboutPage->FromClassToUi();
    // The About page follows the default-location box by signal. It is also told the box's present
    // state directly, because toggled fires only on a change.
    connect(ui->defaultLocationChk, SIGNAL(toggled(bool)), about, SLOT(defaultLocationChanged(bool)));
    QMetaObject::invokeMethod(about, "defaultLocationChanged", Qt::DirectConnection,
                              Q_ARG(bool, ui->defaultLocationChk->isChecked()));

    ui->treeWgt->expandAll();
    // Every branch starts open except GraphSetup.
    treeItem(P::GraphSetup)->setExpanded(false);
    makeCurrent(P::AboutDevice);
}

void SettingsDlg::retranslateTree()
{
    for (int position = 0; position < treeItems.size(); ++position)
        treeItems.at(position)->setText(0, QCoreApplication::translate("SettingsDlg", SettingsPageFactory::treeText(position)));
}

void SettingsDlg::makeCurrent(SettingsPage position)
{
    QTreeWidgetItem* item = treeItem(position);
    QTreeWidgetItem* previous = ui->treeWgt->currentItem();
    // Signals are blocked so that currentItemChanged does not fire; the page switch is called
    // directly instead, exactly once.
    const QSignalBlocker blocker(ui->treeWgt);
    ui->treeWgt->setCurrentItem(item);
    OnCurItemChanged(item, previous);
}

void SettingsDlg::OnCurItemChanged(QTreeWidgetItem* curItem, QTreeWidgetItem*)
{
    // A null item, or an item not found in treeItems, changes nothing, and choosing the page
    // already shown does nothing either.
    const int position = treeItems.indexOf(curItem);
    if (!curItem || position < 0)
        return;
    QWidget* next = pages.at(position);
    if (next == shownPage)
        return;
    QLayout* layout = ui->scrollAreaWidgetContents->layout();
    if (shownPage) {
        // The old page leaves the layout and is hidden before the new one is added, so the scroll
        // area holds one page at a time.
        layout->removeWidget(shownPage);
        shownPage->hide();
    }
    layout->addWidget(next);
    next->show();
    shownPage = next;
}

QList<ControllerPageWgt*> SettingsDlg::controllerPagesFor(unsigned int engineType) const
{
    QList<ControllerPageWgt*> list;
    // Positions whose widget is not a ControllerPageWgt are skipped; the others keep the order of
    // controllerPositionsFor.
    for (P position : controllerPositionsFor(engineType)) {
        if (ControllerPageWgt* found = controllerPage(position))
            list.append(found);
    }
    return list;
}

QList<ControllerPageWgt*> SettingsDlg::otherMotorPages(unsigned int engineType) const
{
    QList<ControllerPageWgt*> list;
    // These are the motor pages of the types other than engineType, for example DC and BLDC for
    // stepperType; an unknown type yields all three.
    for (unsigned int type : {dcType, stepperType, bldcType}) {
        if (type == engineType)
            continue;
        if (ControllerPageWgt* other = controllerPage(motorPageOf(type)))
            list.append(other);
    }
    return list;
}

void SettingsDlg::AllPagesFromUiToClass(MotorSettings* target)
{
    for (P position : controllerPagesBeforeMotor) {
        if (ControllerPageWgt* found = controllerPage(position))
            found->FromUiToClass(target);
    }
    // The type just stored picks the motor page: a DC profile shown on a stepper stores the DC page.
    const unsigned int engineType = target->entype.EngineType;
    if (ControllerPageWgt* motorPage = controllerPage(motorPageOf(engineType))) {
        motorPage->FromUiToClass(target);
        // For a stepper, the nominal voltage written by the page is replaced by the value
        // motorSettings holds.
        if (engineType == stepperType)
            target->engine.NomVoltage = motorSettings->engine.NomVoltage;
    }
    for (P position : controllerPagesAfterMotor) {
        if (ControllerPageWgt* found = controllerPage(position))
            found->FromUiToClass(target);
    }
}

void SettingsDlg::dropProgramEdits()
{
    // Edits are dropped by redrawing the program pages from their containers and reading the
    // slider page's search options again.
    redrawProgramPages();
    if (auto* slider = qobject_cast<PageSliderSetupWgt*>(page(P::ProgramConfiguration)))
        slider->readSearchOptions();
}

void SettingsDlg::StageSettingsFromDeviceToClassToUi()
{
    // Inside an operation the stage reload is only marked in putOff; runPutOffReloads later calls
    // stagePages.load().
    if (operationDepth > 0) {
        putOff.stage = true;
        return;
    }
    stagePages.load();
}

bool SettingsDlg::takeStageRecords(const StageSettings& read)
{
    // The stage name is taken in every case. When hidden, the rest waits for stageReloadPending at
    // the next showing and false is returned. When visible, the records are shown now or, inside
    // an operation, kept as a copy in putOff.stageRead, and true is returned.
    stageSettings->stageName = read.stageName;
    if (!isVisible()) {
        stageSettings->stageReloadPending = true;
        return false;
    }
    if (operationDepth > 0)
        putOff.stageRead = std::make_shared<const StageSettings>(read);
    else
        stagePages.take(read);
    return true;
}

int SettingsDlg::controllerMode() const
{
    // While the handle is -1, the mode is always reported as 0, whatever knownMode last held.
    return updateThread->deviceHandle->load() == -1 ? 0 : knownMode;
}

void SettingsDlg::updateApplyEnabled()
{
    // While a transfer is under way the pages take no edits and nothing else goes; Cancel and the
    // close still work.
    const bool busy = runner && runner->busy();
    // Apply needs settings to be taken, no transfer running and a whole read. Ok needs no transfer
    // and a whole read, and Reset needs only that no transfer is running. Of the flash and file
    // buttons, only restore-from-flash goes without a whole read.
    const bool usable = takesSettings() && !busy;
    if (QPushButton* apply = ui->buttonBox->button(QDialogButtonBox::Apply))
        apply->setEnabled(usable && wholeRead);
    for (QDialogButtonBox::StandardButton which : {QDialogButtonBox::Ok, QDialogButtonBox::Reset}) {
        if (QPushButton* button = ui->buttonBox->button(which))
            button->setEnabled(!busy && (wholeRead || which == QDialogButtonBox::Reset));
    }
    for (QPushButton* button : {ui->saveFlashBtn, ui->restoreFlashBtn, ui->saveFileBtn, ui->restoreFileBtn})
        button->setEnabled(usable && (wholeRead || button == ui->restoreFlashBtn));
    ui->compareFileBtn->setEnabled(!busy);
    ui->scrollAreaWidgetContents->setEnabled(!busy);
}

void SettingsDlg::runPutOffReloads()
{
    // putOff is copied and cleared first, so a reload requested while these reloads run is
    // recorded afresh for the next round.
    const PutOffReloads asked = putOff;
    putOff = PutOffReloads();
    // The hand-back reloads every page itself.
    if (asked.firmware)
        takeBackFirmware();
    else if (asked.pages)
        loadPages(asked.loadSettings, asked.loadAllSettings);
    // A reload asked for here reads anew; else a courier's read is shown.
    if (asked.stage)
        stagePages.load();
    else if (asked.stageRead)
        stagePages.take(*asked.stageRead);
}

bool SettingsDlg::AllPagesFromDeviceToClassToUi(bool load_settings, bool load_all_settings)
{
    // Inside an operation the flags are ORed into putOff, so a later request never narrows an
    // earlier one: (true, false) followed by (false, true) runs as (true, true). Both branches
    // return true.
    if (operationDepth > 0) {
        putOff.pages = true;
        putOff.loadSettings = putOff.loadSettings || load_settings;
        putOff.loadAllSettings = putOff.loadAllSettings || load_all_settings;
        return true;
    }
    loadPages(load_settings, load_all_settings);
    return true;
}

void SettingsDlg::readForShowing(std::function<void(ReadEnd end)> ended)
{
    // A positioner found while the dialog was hidden is shown as read now.
    transfers.read(true, stageSettings->stageReloadPending, std::move(ended));
}

bool SettingsDlg::transferUnderWay() const
{
    return runner->busy();
}

QString SettingsDlg::axisText() const
{
    // A serial of 0 counts as unknown and falls back to the update thread's device name text;
    // otherwise the result is, for example, "SN 42".
    return controllerSettings->serialNumber != 0 ? tr("SN %1").arg(controllerSettings->serialNumber)
                                                 : updateThread->deviceNameText;
}

void SettingsDlg::takeReturnRead(const MotorSettings& read)
{
    // Hidden, it holds no edit, and its next showing reads every page.
    if (!isVisible()) {
        // While hidden, only the basic records and the engine type are taken, and
        // SgnChangeSettings tells listeners.
        motorSettings->takeBasicRecordsRead(read);
        setEngineType();
        emit SgnChangeSettings();
        return;
    }
    // Only pages drawn from the containers hold the operator's edits.
    if (pagesCurrent)
        transfers.keepTypedEdits(tr("the controller was away; Ok or Apply writes it"));
    // Inside an operation the records are taken now, but the page redraw waits in putOff.
    if (operationDepth > 0) {
        motorSettings->takeBasicRecordsRead(read);
        putOff.pages = true;
        return;
    }
    // Visible and outside any operation, the pages are redrawn from this read.
    transfers.redraw(&read);
}

void SettingsDlg::takeStartRead(const ReconnectRead& read)
{
    // Takes identity, basic records and mode from a read made at reconnect. It then redraws the
    // About and MotorType pages and runs the same engine-type steps that the constructor runs.
    controllerSettings->takeIdentity(read.identity);
    motorSettings->takeBasicRecordsRead(read.settings);
    knownMode = read.identityOutcome.mode;
    if (auto* about = controllerPage(P::AboutDevice))
        about->FromClassToUi();
    if (auto* typePage = controllerPage(P::MotorType))
        typePage->FromClassToUi();
    setEngineType();
    motorTypeChanged(motorSettings->entype.EngineType);
    updateApplyEnabled();
}

void SettingsDlg::writeName(const controller_name_t& name)
{
    // The name goes out as a job of its own with an empty completion; the runner's line shows the
    // two texts while it runs.
    auto job = transfers.newJob();
    job->writeName(name);
    runner->start(job, tr("Writing the controller name"), tr("Writing the name of %1").arg(axisText()),
                  [](SettingsJob&, AxisCourier::Outcome) {});
}

void SettingsDlg::loadPages(bool load_settings, bool load_all_settings)
{
    // With load_settings the device is read, and load_all_settings chooses whether all pages are
    // read. Without it the pages are only redrawn from the containers.
    if (load_settings)
        transfers.read(load_all_settings, false);
    else
        transfers.redraw();
}

void SettingsDlg::redrawProgramPages()
{
    for (P position : programPages) {
        if (ProgramPageWgt* program = programPage(position))
            program->FromClassToUi();
    }
}

void SettingsDlg::AllPagesFromUiToClassToDevice()
{
    // Only when Ok set acceptAfterApply and every page was applied does the completion close the
    // dialog. exchange clears the flag in both cases, so a later plain Apply never closes it.
    transfers.apply(tr("The pages keep the values; Apply tries them again."), tr("Applying the settings"),
                    tr("Applying the settings to %1"), [this](bool allApplied) {
                        if (std::exchange(acceptAfterApply, false) && allApplied)
                            QDialog::accept();
                    });
}

void SettingsDlg::programPagesToRecords()
{
    for (P position : programPages) {
        if (ProgramPageWgt* program = programPage(position))
            program->FromUiToClass();
    }
}

QStringList SettingsDlg::refusedTexts(QAbstractSpinBox** first)
{
    // What Apply reads: not the motor pages of the other types.
    const QList<ControllerPageWgt*> unread = otherMotorPages(getCurrentMotorType());
    QStringList lines;
    const auto note = [&](const QPair<QAbstractSpinBox*, QString>& refused, const QString& where) {
        if (first && !*first)
            *first = refused.first;
        lines << where + refused.second;
    };
    // Gathers every box whose typed text it refuses as "Page: text" lines. first receives the
    // first box found, and pages are checked before the dialog's own boxes.
    for (int position = 0; position < pages.size(); ++position) {
        QWidget* holder = pages.at(position);
        // qobject_cast gives null for a page that is not a controller page, and unread holds no
        // null, so such pages are always checked.
        if (!unread.contains(qobject_cast<ControllerPageWgt*>(holder))) {
            for (const auto& refused : TypedText::refusedBelow(holder))
                note(refused, pageTitle(SettingsPage(position)) + QStringLiteral(": "));
        }
    }
    // The dialog's own boxes, below the pages.
    for (const auto& refused : TypedText::refusedBelow(this)) {
        // Boxes inside the scroll area were already counted with their page, so only boxes
        // elsewhere in the dialog are added here, with no page prefix.
        if (!ui->scrollAreaWidgetContents->isAncestorOf(refused.first))
            note(refused, QString());
    }
    return lines;
}

bool SettingsDlg::tellRefusedTexts(const QString& afterwards)
{
    QAbstractSpinBox* first = nullptr;
    const QStringList lines = refusedTexts(&first);
    // Returns false and changes nothing when every box takes its text.
    if (lines.isEmpty())
        return false;
    // The page that holds the first refused box is shown before the report, and focus then goes to
    // that box.
    for (int position = 0; position < pages.size(); ++position) {
        if (pages.at(position)->isAncestorOf(first))
            makeCurrent(SettingsPage(position));
    }
    {
        const OperationScope operation(this);
        ApplyReport::tellNothingApplied(this, logPrefix(), lines.join(QStringLiteral("; ")), afterwards);
    }
    first->setFocus();
    return true;
}

QString SettingsDlg::logPrefix() const
{
    // The multi-axis window's log holds the lines of every axis.
    return multiaxis ? QStringLiteral("SN %1: ").arg(controllerSettings->serialNumber) : QString();
}

QString SettingsDlg::whyNoSettings() const
{
    // The order decides the reason: a running firmware update first, then mode 1, then any mode
    // other than 2 or a lost sample. An empty string means settings can be taken.
    if (firmwareThread->isRunning())
        return tr("a firmware update is running");
    const int mode = controllerMode();
    if (mode == 1)
        return tr("the controller is in its bootloader");
    if (mode != 2 || !controllerReachable)
        return tr("the controller is lost");
    return QString();
}

void SettingsDlg::tellLater(const QString& title, const QString& text)
{
    // An empty text shows no box.
    if (text.isEmpty())
        return;
    // A box's loop run inside the reply would hold the replies behind it until it is answered.
    QTimer::singleShot(0, this, [this, title, text] {
        const OperationScope operation(this);
        MessagePrompter::current()->prompt(boxParent(), QMessageBox::Warning, title, text, QMessageBox::Ok,
                                           QMessageBox::Ok);
    });
}

void SettingsDlg::markUnapplied(const ApplyReport& report)
{
    // Each tree item named by the report turns red and gets the reason as its tooltip;
    // clearUnappliedMarks undoes both.
    for (const ApplyReport::Unapplied& entry : report.notWritten()) {
        for (P position : entry.pages) {
            QTreeWidgetItem* item = treeItem(position);
            item->setForeground(0, QColor(QStringLiteral("#FF0000")));
            item->setToolTip(0, tr("Not applied: %1").arg(entry.why));
        }
    }
}

void SettingsDlg::dropUnappliedEdits()
{
    editsLeftUnapplied = false;
    unapplied = ApplyReport();
    clearUnappliedMarks();
}

void SettingsDlg::clearUnappliedMarks()
{
    for (QTreeWidgetItem* item : treeItems) {
        // Clearing ForegroundRole gives each item the tree's default colour again.
        item->setData(0, Qt::ForegroundRole, QVariant());
        item->setToolTip(0, QString());
    }
}

void SettingsDlg::saveSearchOptions()
{
    // Only the single-axis dialog stores search options. A failed write is reported with the ini
    // path and logged as a program line.
    if (multiaxis)
        return;
    QString reason;
    auto* slider = qobject_cast<PageSliderSetupWgt*>(page(P::ProgramConfiguration));
    if (slider && !slider->saveSearchOptions(&reason))
        SettingsWriteReport::fileFailed(boxParent(), settingsIniPath(), reason, [](const QString& line) { MessageLog::insertProgramLine(line, 1); });
}

void SettingsDlg::giveEngineType(unsigned int engineType)
{
    // Each page gets the type through its own interface: controller pages and the cyclic page
    // through a method, any other page through a setUnitSuffix invokable looked up by name.
    for (P position : engineTypePages) {
        QWidget* target = page(position);
        if (auto* controller = qobject_cast<ControllerPageWgt*>(target))
            controller->setEngineType(engineType);
        else if (auto* cyclic = qobject_cast<PageCyclicWgt*>(target))
            cyclic->setEngineType(engineType);
        else
            QMetaObject::invokeMethod(target, "setUnitSuffix", Qt::DirectConnection, Q_ARG(unsigned int, engineType));
    }
}

void SettingsDlg::applyTreeState(unsigned int engineType)
{
    // lastKnownEngineType is updated through knownEngineType before it goes, with the mode and
    // multiaxis, into settingsTreeState, which gives one usable flag per tree item.
    lastKnownEngineType = knownEngineType(engineType, lastKnownEngineType);
    const SettingsTreeState usable =
        settingsTreeState(controllerMode(), engineType, lastKnownEngineType, multiaxis);
    for (int position = 0; position < treeItems.size(); ++position)
        treeItems.at(position)->setFlags(usable[position] ? usableFlags : Qt::NoItemFlags);

    // An item that can no longer be used gives the selection to its top-level item.
    QTreeWidgetItem* current = ui->treeWgt->currentItem();
    // An item is usable only if it and every one of its ancestors are.
    const auto usableItem = [&](QTreeWidgetItem* item) {
        for (; item; item = item->parent()) {
            if (!usable[treeItems.indexOf(item)])
                return false;
        }
        return true;
    };
    if (!current || usableItem(current))
        return;
    QTreeWidgetItem* top = current;
    while (top->parent())
        top = top->parent();
    // When the top-level item is itself unusable, the selection falls back to DeviceConfiguration.
    makeCurrent(usableItem(top) ? SettingsPage(treeItems.indexOf(top)) : P::DeviceConfiguration);
}

void SettingsDlg::setEngineType()
{
    // The type is read from the container, whereas motorTypeChanged receives the MotorType page's
    // pick.
    const unsigned int engineType = motorSettings->entype.EngineType;
    emit SgnHardwareChanged(engineType);
    giveEngineType(engineType);
    applyTreeState(engineType);
}

void SettingsDlg::motorTypeChanged(unsigned int entype)
{
    // An engine type without unit texts leaves the units as they were, but the pages and the tree
    // are still updated.
    if (const UnitTextSet* chosen = unitTextsOf(entype)) {
        dialogUnits = *chosen;
        positionUnit = chosen->position;
        speedUnit = chosen->speed;
        accelUnit = chosen->accel;
    }
    giveEngineType(entype);
    applyTreeState(entype);
    emit SgnChangeSettings();
}

unsigned int SettingsDlg::getCurrentMotorType()
{
    auto* typePage = qobject_cast<PageMotorTypeWgt*>(page(P::MotorType));
    // Gives 0 when the MotorType page is missing or is not a PageMotorTypeWgt.
    return typePage ? typePage->currentMotorType() : 0;
}

void SettingsDlg::UpdateBtnEnable()
{
    auto* button = page(P::ProgramConfiguration)->findChild<QAbstractButton*>(QStringLiteral("UpdateBtn"));
    int left = 0, right = 0, sliderLeft = 0, sliderRight = 0;
    // If the button or any getter is missing, the button is left as it was.
    if (!button || !invokeIntGetter(page(P::Borders), "leftBorderSteps", &left)
        || !invokeIntGetter(page(P::Borders), "rightBorderSteps", &right)
        || !invokeIntGetter(page(P::ProgramConfiguration), "leftPoint", &sliderLeft)
        || !invokeIntGetter(page(P::ProgramConfiguration), "rightPoint", &sliderRight))
        return;
    // For example, borders 0..1000 with slider points 0..900 enable the button, while equal bounds
    // disable it.
    button->setEnabled(left != sliderLeft || right != sliderRight);
}

void SettingsDlg::OnUpdateSliderBdrBtnPressed()
{
    // The slider's shown bounds go into the Borders page's boxes, not the container: Ok or
    // Apply writes them along with any other edit of that page.
    int left = 0, right = 0;
    QWidget* slider = page(P::ProgramConfiguration);
    if (!invokeIntGetter(slider, "leftPoint", &left) || !invokeIntGetter(slider, "rightPoint", &right))
        return;
    // A Borders page without setBorderSteps(int, int) only gives a warning, and the enable check
    // below still runs.
    if (!QMetaObject::invokeMethod(page(P::Borders), "setBorderSteps", Qt::DirectConnection, Q_ARG(int, left),
                                   Q_ARG(int, right)))
        qWarning("The Borders page offers no setBorderSteps(int, int)");
    UpdateBtnEnable();
}

void SettingsDlg::OnBtnBoxClicked(QAbstractButton* button)
{
    switch (ui->buttonBox->buttonRole(button)) {
    case QDialogButtonBox::AcceptRole:
    case QDialogButtonBox::ApplyRole:
        // A refused text stops both Ok and Apply before anything is sent.
        if (tellRefusedTexts(tr("The boxes keep what was typed; Ok or Apply takes it once it is a value they hold.")))
            break;
        AllPagesFromUiToClassToDevice();
        saveSearchOptions();
        // The applied file follows the loaded one only once a write has been started.
        appliedConfigFile = loadedConfigFile;
        break;
    case QDialogButtonBox::RejectRole:
        // Cancel returns the label and the loaded file to the last applied file; the dialog's
        // reject drops the edits.
        ui->configLbl->setText(fileNameFromPath(appliedConfigFile));
        loadedConfigFile = appliedConfigFile;
        break;
    case QDialogButtonBox::ResetRole:
        ui->configLbl->setText(fileNameFromPath(appliedConfigFile));
        // Reset clears the red marks and redraws every page from the containers without reading
        // the device.
        dropUnappliedEdits();
        loadPages(false, true);
        loadedConfigFile = appliedConfigFile;
        break;
    default:
        break;
    }
}

void SettingsDlg::ProgramSettingsToFile(QSettings* file)
{
    // Program settings go to a file only in the single-axis dialog; the multi-axis dialog writes
    // nothing.
    if (multiaxis)
        return;
    for (P position : programPages) {
        if (ProgramPageWgt* program = programPage(position))
            program->SaveToFile(file);
    }
}

QString SettingsDlg::ProgramSettingsFromFile(QSettings* file)
{
    // Joins each page's restore report; the result is empty when multi-axis or when no page
    // reported anything.
    QString report;
    if (multiaxis)
        return report;
    for (P position : programPages) {
        if (ProgramPageWgt* program = programPage(position))
            report += program->RestoreFromFile(file, nullptr);
    }
    return report;
}

void SettingsDlg::updateModifiedMark()
{
    profileFiles.updateModifiedMark();
}

void SettingsDlg::firmwareUploaded(int result)
{
    updateApplyEnabled();
    // Refused before anything went out: the controller is as it was.
    if (result == FirmwareUpdateThread::axisMoving)
        return;
    if (result != result_ok) {
        // A failed upload can leave the controller in its bootloader: its pages only, then, once
        // the run has it open again.
        if (firmwareThread->isRunning())
            firmwareFailed = true;
        else
            readModeAfterFailure();
        return;
    }
    if (operationDepth > 0) {
        putOff.firmware = true;
        return;
    }
    takeBackFirmware();
}

void SettingsDlg::readModeAfterFailure()
{
    // The probe ends with its outcome: anything other than Done changes nothing, and in mode 1 the
    // firmware version is zeroed before the mode is taken.
    auto probe = transfers.newJob();
    runner->start(probe, tr("Reading the controller mode"), tr("Reading the mode of %1").arg(axisText()),
                  [this](SettingsJob& read, AxisCourier::Outcome outcome) {
                      if (outcome != AxisCourier::Outcome::Done)
                          return;
                      if (read.mode == 1) {
                          // No firmware version: the image it ran is gone.
                          controllerSettings->firmwareMajor = controllerSettings->firmwareMinor =
                              controllerSettings->firmwareRelease = 0;
                          if (ControllerPageWgt* about = controllerPage(P::AboutDevice))
                              about->FromClassToUi();
                      }
                      takeMode(read.mode);
                      updateApplyEnabled();
                  });
}

void SettingsDlg::takeMode(int mode)
{
    // A repeated mode is ignored, so a steady stream of samples neither rebuilds the tree state
    // nor moves the selection.
    if (mode == knownMode)
        return;
    knownMode = mode;
    // However it got there, a controller in its bootloader takes nothing but a firmware image.
    applyTreeState(motorSettings->entype.EngineType);
    // Entering mode 1 shows the About page.
    if (mode == 1)
        makeCurrent(P::AboutDevice);
}

void SettingsDlg::takeBackFirmware()
{
    // Everything again, so that an Ok right after the update writes nothing stale.
    transfers.read(true, false, [this](ReadEnd) {
        // Units, pages and tree are rebuilt for the engine type read back after the update.
        motorTypeChanged(motorSettings->entype.EngineType);
        transfers.redraw();
        applyTreeState(motorSettings->entype.EngineType);
        updateApplyEnabled();
    });
}

QString SettingsDlg::getDeviceConfigFileName() const
{
    // Manufacturer id "AB" with serial 123 gives "<config dir>/AB123.cfg". fileNamePart keeps
    // separators and dots out of the id part.
    return configDirPath() + QLatin1Char('/')
           + fileNamePart(readFieldText(controllerSettings->deviceInformation.ManufacturerId))
           + QString::number(controllerSettings->serialNumber) + QStringLiteral(".cfg");
}

void SettingsDlg::FromUiToSettings(QSettings* file)
{
    // These group and key names must match the slash paths that FromSettingsToUi reads.
    file->beginGroup(QStringLiteral("settingsWindow_params"));
    file->setValue(QStringLiteral("position"), pos());
    file->setValue(QStringLiteral("size"), sizeToStore(*this));
    file->endGroup();
    file->beginGroup(QStringLiteral("default_path"));
    file->setValue(QStringLiteral("defaultFileLocation"), ui->defaultLocationChk->isChecked());
    file->setValue(QStringLiteral("load_config_path"), loadConfigPath);
    file->setValue(QStringLiteral("save_config_path"), saveConfigPath);
    file->setValue(QStringLiteral("update_firmware_path"), updateFirmwarePath);
    file->endGroup();
}

void SettingsDlg::FromSettingsToUi(QSettings* file, QSettings* defaults)
{
    // Each key is looked up in file, then in defaults when given, then the fallback is used. The
    // path fallbacks are the current values, so a missing key leaves that path unchanged.
    const auto value = [&](const QString& key, const QVariant& fallback) {
        if (file->contains(key))
            return file->value(key);
        if (defaults && defaults->contains(key))
            return defaults->value(key);
        return fallback;
    };
    const QPoint position = value(QStringLiteral("settingsWindow_params/position"), QPoint(300, 0)).toPoint();
    const QSize stored = value(QStringLiteral("settingsWindow_params/size"), QSize(600, 920)).toSize();
    // The stored or default position (300, 0) and size 600x920 are fitted to the screens and to
    // the minimum size hint before the window is placed.
    const QRect placed = placeWindow(position, stored, minimumSizeHint(), screenGeometries());
    applyPlace(*this, placed, stored);
    ui->defaultLocationChk->setChecked(value(QStringLiteral("default_path/defaultFileLocation"), true).toBool());
    loadConfigPath = value(QStringLiteral("default_path/load_config_path"), loadConfigPath).toString();
    saveConfigPath = value(QStringLiteral("default_path/save_config_path"), saveConfigPath).toString();
    updateFirmwarePath = value(QStringLiteral("default_path/update_firmware_path"), updateFirmwarePath).toString();
}

void SettingsDlg::saveWindowParams()
{
    // Runs queued after finished; the multi-axis dialog stores nothing. A failed commit of the
    // per-device .cfg is shown and logged as a program line.
    if (multiaxis)
        return;
    IniSaver file(getDeviceConfigFileName());
    FromUiToSettings(&file.settings());
    QString reason;
    if (!file.commit(&reason))
        SettingsWriteReport::fileFailed(boxParent(), file.path(), reason, [](const QString& line) { MessageLog::insertProgramLine(line, 1); });
}

void SettingsDlg::accept()
{
    // A text no box takes keeps the dialog open, in front of the operator.
    if (!refusedTexts().isEmpty())
        return;
    // Ok closes once its Apply is in and wrote every edit.
    if (runner->busy()) {
        // The completion of the Apply under way closes the dialog if every edit is written.
        acceptAfterApply = true;
        return;
    }
    // The edits the controller did not take stay in front of the operator.
    if (editsLeftUnapplied)
        return;
    QDialog::accept();
}

void SettingsDlg::reject()
{
    // Cancel and Escape drop the program pages' edits and whatever of a transfer has not gone
    // yet; the controller pages are read anew at the next showing.
    dropWhatIsUnapplied();
    QDialog::reject();
}

void SettingsDlg::closeEvent(QCloseEvent* event)
{
    // A close from the window frame stops wanting analog data and drops the same things that
    // Cancel drops.
    analogDataWanted = false;
    dropWhatIsUnapplied();
    event->accept();
}

void SettingsDlg::dropWhatIsUnapplied()
{
    acceptAfterApply = false;
    // Clears acceptAfterApply first, so a pending Ok cannot close the dialog after its transfers
    // are dropped.
    runner->dropAll();
    dropUnappliedEdits();
    dropProgramEdits();
    // The controller pages keep what was typed until the next showing reads them anew.
    pagesCurrent = false;
}

void SettingsDlg::fitWidestPage()
{
    // As wide as the widest page from the start: a dialog that widened for a wide page would
    // move its buttons under the mouse and stay wide.
    QLayout* layout = ui->scrollAreaWidgetContents->layout();
    // Room on both sides for margin, spacing and a fixed 5: a margin of 9 with spacing 6 gives
    // 2*(9+6+5) = 40.
    const int extra = 2 * (layout->contentsMargins().left() + layout->spacing() + 5);
    int widest = 0;
    int tallest = 0;
    for (QWidget* shown : pages) {
        const QSize least = shown->minimumSizeHint();
        widest = std::max(widest, least.width());
        tallest = std::max(tallest, least.height());
    }
    ui->scrollArea->setMinimumWidth(widest + extra);
    // The tree shows its names whole, in the language now in use, its branches open or not:
    // measured with every branch open.
    QTreeWidget* tree = ui->treeWgt;
    QList<QTreeWidgetItem*> closed;
    for (QTreeWidgetItem* item : treeItems) {
        if (item->childCount() > 0 && !item->isExpanded())
            closed.append(item);
    }
    // Signals are blocked and drawing paused while folded branches are opened for measuring and
    // then folded again.
    const QSignalBlocker quiet(tree);
    tree->setUpdatesEnabled(false);
    for (QTreeWidgetItem* item : closed)
        item->setExpanded(true);
    // The cast reaches the public virtual of QAbstractItemView, and the call still goes to the
    // tree's own measuring.
    const int names = static_cast<const QAbstractItemView*>(tree)->sizeHintForColumn(0);
    for (QTreeWidgetItem* item : closed)
        item->setExpanded(false);
    tree->setUpdatesEnabled(true);
    // Names of 180 with a frame of 1 and a scroll bar 15 wide give 180+2+15 = 197, below 200, so
    // 200 is kept.
    tree->setMinimumWidth(
        std::max(treeMinimumWidth, names + 2 * tree->frameWidth() + tree->verticalScrollBar()->sizeHint().width()));
    // It opens as tall as its tallest page needs, where the screen has room, and is never made
    // shorter to clear STOP: a page cut short hides its fields below the fold.
    const int pagesHeight = tallest + layout->contentsMargins().top() + layout->contentsMargins().bottom()
                            + 2 * ui->scrollArea->frameWidth();
    // Adds to the dialog's hint only the height by which the tallest page exceeds the scroll
    // area's own hint, and never subtracts.
    setHeightNeeded(*this, sizeHint().height() + std::max(0, pagesHeight - ui->scrollArea->sizeHint().height()));
}

bool SettingsDlg::event(QEvent* event)
{
    // Hidden, it is polished, and so measured, only as it is first shown or placed for that:
    // every axis' dialog of the multi-axis window would otherwise measure its pages at start-up.
    if (event->type() == QEvent::PolishRequest)
        return true;
    // Its width before it is placed: a window placed for a narrower one ends off its place.
    if (event->type() == QEvent::Polish) {
        fitWidestPage();
        // Marks the fit so that the first showEvent does not measure again.
        fittedAtPolish = true;
    }
    return QDialog::event(event);
}

void SettingsDlg::showEvent(QShowEvent* event)
{
    // Fitted again at each showing, but once at the first.
    if (!std::exchange(fittedAtPolish, false))
        fitWidestPage();
    // Showing stops the analog data wish, refreshes the modified mark and re-gates the buttons
    // before Qt shows the dialog.
    analogDataWanted = false;
    updateModifiedMark();
    updateApplyEnabled();
    QDialog::showEvent(event);
}

void SettingsDlg::changeEvent(QEvent* event)
{
    // The form and the tree texts are retranslated; widths are measured again at the next showing.
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        retranslateTree();
    }
    QDialog::changeEvent(event);
}
