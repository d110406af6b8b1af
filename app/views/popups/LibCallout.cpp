/*
 * Lists the MP3 files of the documents folder in a callout placed by the library button, and lets
 * one be selected, shared or deleted. refreshListing gathers only names; row() builds a file
 * object and its renderer when an index is first asked for, so _fileNames and _rows must keep the
 * same length and order. The selection is one index, -1 for none, and share and delete act on it.
 * Changes of home view, window size, scale or listing run updatePlacement, which measures the
 * button and leaves the geometry to place().
 */
#include "app/views/popups/LibCallout.h"

#include "app/assets/images/icons/Icons.h"
#include "app/components/skins/BoxyCalloutArrow.h"
#include "app/events/SaveEvent.h"
#include "app/views/TackPianoHomeView.h"
#include "app/views/popups/Alert.h"
#include "app/views/popups/LibCalloutItemRenderer.h"
#include "app/views/popups/PopupLayer.h"
#include "app/vo/FileWithDescription.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace app {

namespace {
// The application's density class: the arrow is sized for it.
constexpr int DENSITY_CLASS = 240;

// The extension as the listing reads it: what follows the last dot ("" without a dot).
QString extensionOf(const QString& fileName) {
    // "song.MP3" gives "MP3", ".mp3" gives "mp3", and "song." gives "", as a name without a dot
    // does.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}
} // namespace

LibCallout::LibCallout(platform::ISoundOutput& output, QString documentsPath, QObject* parent)
    : Popup(QStringLiteral("LibCalloutView.qml"), parent), _output(output),
      _documentsPath(std::move(documentsPath)) {
    _closeButton.setUpImage(Icons::closeIconOff());
    _closeButton.setSelectedImage(Icons::closeIconOn());
    _shareButton.setUpImage(Icons::shareOffIcon());
    _shareButton.setSelectedImage(Icons::shareOnIcon());
    _deleteButton.setUpImage(Icons::deleteOffIcon());
    _deleteButton.setSelectedImage(Icons::deleteOnIcon());

    connect(&_closeButton, &ImageButton::pressed, this, [this] { dispatchEvent(Event(CLOSE_LIB, true)); });
    connect(&_shareButton, &ImageButton::clicked, this, &LibCallout::onShareClicked);
    connect(&_deleteButton, &ImageButton::clicked, this, &LibCallout::onDeleteClicked);
    // Leaving the screen stops whatever plays.
    connect(&PopupLayer::instance(), &PopupLayer::popupsChanged, this, [this] {
        // _shown holds the last known state, so only the step from shown to not shown stops the
        // rows; other changes in the layer pass by.
        const bool shown = PopupLayer::instance().contains(this);
        if (_shown && !shown)
            stopAll();
        _shown = shown;
    });

    refreshListing();
}

LibCallout::~LibCallout() {
    clearRows();
}

void LibCallout::clearRows() {
    stopAll();
    // The view may still hold the old rows until it hears of the new listing.
    for (LibCalloutItemRenderer* row : _rows)
        if (row != nullptr) {
            // The file object was made with this callout as its parent, not the row, so it is
            // deleted separately.
            if (FileWithDescription* file = row->myFile())
                file->deleteLater();
            row->deleteLater();
        }
    _rows.clear();
    _fileNames.clear();
    _madeRows = 0;
}

void LibCallout::stopAll() {
    for (LibCalloutItemRenderer* row : _rows)
        if (row != nullptr)
            row->removedFromScreen();
}

void LibCallout::refreshListing() {
    // The rows change between beginListing and endListing, and the signals follow, so listeners
    // read a finished listing. The selection is dropped because its index may name another file
    // afterwards.
    _rowModel.beginListing();
    clearRows();
    const bool hadSelection = _selectedIndex >= 0;
    _selectedIndex = -1;
    // Unsorted: the folder's own order. Hidden files count too (".mp3" is one). The iterator takes an
    // entry's type from the directory itself, so listing asks nothing of the files.
    QDirIterator entries(_documentsPath, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        const QString extension = extensionOf(name);
        if (extension.isEmpty() || extension.toLower() != QLatin1String("mp3"))
            continue;
        _fileNames.append(name);
    }
    // One null slot per name; row() fills a slot when it is first needed, so a long listing makes
    // no renderers up front.
    _rows.assign(static_cast<std::size_t>(_fileNames.size()), nullptr);
    _rowModel.endListing(rowCount());
    emit fileListingChanged();
    if (hadSelection)
        emit selectedIndexChanged();
    emit accessibleTextChanged();
    updatePlacement();
}

LibCalloutItemRenderer* LibCallout::row(int index) {
    if (index < 0 || index >= rowCount())
        return nullptr;
    LibCalloutItemRenderer*& row = _rows[static_cast<std::size_t>(index)];
    if (row != nullptr)
        return row;
    auto* file = new FileWithDescription(QFileInfo(QDir(_documentsPath), _fileNames[index]), this);
    row = new LibCalloutItemRenderer(_output, this, this);
    row->setMyFile(file);
    if (index == _selectedIndex)
        row->setCurrentState(LibCalloutItemRenderer::SELECTED);
    // After the row's own handler: a press on a row's toggle also selects that row.
    connect(row->togglePlayButton(), &ImageButton::pressed, this, [this, index] { selectRow(index); });
    ++_madeRows;
    return row;
}

FileWithDescription* LibCallout::file(int index) {
    LibCalloutItemRenderer* made = row(index);
    return made != nullptr ? made->myFile() : nullptr;
}

void LibCallout::selectRow(int index) {
    if (index < -1 || index >= rowCount())
        index = -1;
    if (index == _selectedIndex)
        return;
    const int previous = _selectedIndex;
    // Set before row(index) is called below, because making a row reads _selectedIndex to choose
    // its first state. That call can't return null, as the index was checked above.
    _selectedIndex = index;
    // Only these two can change; a row not made yet takes its state when it is.
    if (previous >= 0 && _rows[static_cast<std::size_t>(previous)] != nullptr)
        _rows[static_cast<std::size_t>(previous)]->setCurrentState(LibCalloutItemRenderer::NORMAL);
    if (index >= 0)
        row(index)->setCurrentState(LibCalloutItemRenderer::SELECTED);
    emit selectedIndexChanged();
}

FileWithDescription* LibCallout::selectedFile() {
    // With nothing selected the index is -1, which row() refuses, so the answer is null.
    return file(_selectedIndex);
}

void LibCallout::onShareClicked() {
    const FileWithDescription* file = selectedFile();
    if (file == nullptr)
        return;
    SaveEvent event(SaveEvent::SAVE_AND_SHARE);
    event.fileName = file->name();
    // The file's own extension, so that name + "." + format is this file even where it is written "MP3".
    event.fileFormat = extensionOf(QFileInfo(file->file()).fileName());
    dispatchEvent(event);
}

void LibCallout::onDeleteClicked() {
    const FileWithDescription* file = selectedFile();
    if (file == nullptr)
        return;
    QFile doomed(file->file());
    // A failed removal leaves the listing and the selection as they were. A successful one reads
    // the folder again, which stops playback, clears the selection and schedules the file object
    // used here for deletion.
    if (!doomed.remove()) {
        Alert::show(this, doomed.errorString());
        return;
    }
    refreshListing();
}

QString LibCallout::accessibleDescription() const {
    if (_fileNames.isEmpty())
        return QStringLiteral("No saved recordings yet.");
    if (_fileNames.size() == 1)
        return QStringLiteral("1 saved recording.");
    return QStringLiteral("%1 saved recordings.").arg(_fileNames.size());
}

void LibCallout::setHomeView(TackPianoHomeView* view) {
    if (view == _homeView)
        return;
    if (_homeView)
        disconnect(_homeView, nullptr, this, nullptr);
    _homeView = view;
    // A view may enter a window only later, so the size signals are connected when it does.
    // UniqueConnection keeps a return to the same window from connecting twice.
    if (_homeView)
        connect(_homeView, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) {
            if (window) {
                connect(window, &QWindow::widthChanged, this, &LibCallout::updatePlacement,
                        Qt::UniqueConnection);
                connect(window, &QWindow::heightChanged, this, &LibCallout::updatePlacement,
                        Qt::UniqueConnection);
            }
        });
    if (_homeView && _homeView->window()) {
        connect(_homeView->window(), &QWindow::widthChanged, this, &LibCallout::updatePlacement);
        connect(_homeView->window(), &QWindow::heightChanged, this, &LibCallout::updatePlacement);
    }
    updatePlacement();
}

void LibCallout::setLayoutScale(double scale) {
    // The scale divides the window size in updatePlacement, so zero and negative values are
    // refused.
    if (scale <= 0 || scale == _layoutScale)
        return;
    _layoutScale = scale;
    updatePlacement();
}

int LibCallout::arrowWidth() const {
    return BoxyCalloutArrow::sizeFor(DENSITY_CLASS).width();
}
int LibCallout::arrowHeight() const {
    return BoxyCalloutArrow::sizeFor(DENSITY_CLASS).height();
}

double LibCallout::wantedBoxHeight() const {
    // An empty listing still gets the height of one row.
    const auto rows = std::max<qsizetype>(1, _fileNames.size());
    return std::max<double>(MIN_HEIGHT, HEADER_HEIGHT + static_cast<double>(rows) * ROW_HEIGHT + 2);
}

void LibCallout::updatePlacement() {
    // Without a home screen on a screen the callout sits in the top right of a screen its own size.
    QRectF anchor(WIDTH, 0, 0, 0);
    QSizeF screen(WIDTH, wantedBoxHeight() + arrowHeight());
    if (_homeView && _homeView->window()) {
        const QQuickWindow* window = _homeView->window();
        // Window sizes are divided by the scale to get the callout's own units: 1200 by 800 at
        // scale 2 is a screen of 600 by 400. If no button is found, the anchor stays the point
        // (WIDTH, 0).
        screen = QSizeF(window->width(), window->height()) / _layoutScale;
        if (auto* button = _homeView->findChild<QQuickItem*>(QStringLiteral("libButton"))) {
            const QRectF r = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
            anchor = QRectF(r.topLeft() / _layoutScale, r.size() / _layoutScale);
        }
    }
    const Placement next =
        place(anchor, screen, WIDTH, wantedBoxHeight(), QSizeF(arrowWidth(), arrowHeight()));
    if (next.x == _placement.x && next.y == _placement.y && next.width == _placement.width &&
        next.boxHeight == _placement.boxHeight && next.below == _placement.below &&
        next.arrowX == _placement.arrowX)
        return;
    _placement = next;
    emit placementChanged();
}

LibCallout::Placement LibCallout::place(const QRectF& anchor, const QSizeF& screen, double width,
                                        double boxHeight, const QSizeF& arrow) {
    Placement p;
    p.width = std::min(width, screen.width());
    // Horizontal "end": the right edges meet; where that runs off the screen, the left edges meet.
    p.x = anchor.right() - p.width;
    // At width 300, a button from 540 to 580 gives x = 280. One from 20 to 60 gives -240, so x
    // becomes 20.
    if (p.x < 0)
        p.x = anchor.left();
    // A box that still runs off the right is pushed back: x = 20 at width 300 on a screen 310 wide
    // becomes 10. The inner max keeps the upper bound from falling below 0, which std::clamp does
    // not allow.
    p.x = std::clamp(p.x, 0.0, std::max(0.0, screen.width() - p.width));

    // Vertical "before": the callout's bottom on the anchor's top; else the other side.
    const double total = boxHeight + arrow.height();
    const double above = anchor.top();
    const double below = screen.height() - anchor.bottom();
    p.boxHeight = boxHeight;
    if (total <= above) {
        p.below = false;
    } else if (total <= below) {
        p.below = true;
    } else {
        // Neither side fits, so the roomier one is taken, above on a tie, and the box is cut to
        // it. With box 200, arrow 20, 150 above and 170 below, it goes below with height 170 - 20
        // = 150.
        p.below = below > above;
        p.boxHeight = std::max(0.0, (p.below ? below : above) - arrow.height());
    }
    p.y = p.below ? anchor.bottom() : anchor.top() - (p.boxHeight + arrow.height());

    const double maxArrowX = std::max(0.0, p.width - arrow.width());
    // The arrow is centred on the anchor, measured from the box's left edge: centre 560, x 280 and
    // an arrow 20 wide give 560 - 280 - 10 = 270. The clamp holds it within the box when the
    // anchor lies past an edge.
    p.arrowX = std::clamp(anchor.center().x() - p.x - arrow.width() / 2, 0.0, maxArrowX);
    return p;
}

} // namespace app
