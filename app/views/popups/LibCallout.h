#pragma once

#include "app/components/ImageButton.h"
#include "app/views/TackPianoHomeView.h"
#include "app/views/popups/LibCalloutRows.h"
#include "app/views/popups/Popup.h"

#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

namespace platform {
class ISoundOutput;
}

namespace app {

class FileWithDescription;
class LibCalloutItemRenderer;

/// The library: a callout anchored to the home screen's library button that lists the MP3 recordings of
/// the documents folder, one row each, and lets the user play, share or delete the selected one. Opening
/// it reads only the folder's names: a row, and its file's size and date, is made when it is first asked
/// for (the view asks for the rows in sight), so a folder of thousands opens as fast as one of a few. It
/// dispatches "CLOSE_LIB" on the press of its close button and a SaveEvent "save_and_share" for a share;
/// deleting it does itself. LibCalloutView.qml draws it with the flat BoxyCalloutSkin.
class LibCallout : public Popup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home screen")
    Q_PROPERTY(QString calloutTitle READ calloutTitle CONSTANT)
    Q_PROPERTY(app::ImageButton* closeButton READ closeButton CONSTANT)
    Q_PROPERTY(app::ImageButton* shareButton READ shareButton CONSTANT)
    Q_PROPERTY(app::ImageButton* deleteButton READ deleteButton CONSTANT)
    Q_PROPERTY(app::LibCalloutRows* rowModel READ rowModel CONSTANT)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY fileListingChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE selectRow NOTIFY selectedIndexChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectedIndexChanged)
    Q_PROPERTY(double layoutScale READ layoutScale WRITE setLayoutScale NOTIFY placementChanged)
    Q_PROPERTY(double horizontalPosition READ horizontalPosition NOTIFY placementChanged)
    Q_PROPERTY(double verticalPosition READ verticalPosition NOTIFY placementChanged)
    Q_PROPERTY(double calloutWidth READ calloutWidth NOTIFY placementChanged)
    Q_PROPERTY(double boxHeight READ boxHeight NOTIFY placementChanged)
    Q_PROPERTY(bool arrowPointsUp READ arrowPointsUp NOTIFY placementChanged)
    Q_PROPERTY(double arrowX READ arrowX NOTIFY placementChanged)
    Q_PROPERTY(int arrowWidth READ arrowWidth CONSTANT)
    Q_PROPERTY(int arrowHeight READ arrowHeight CONSTANT)
    Q_PROPERTY(int headerHeight READ headerHeight CONSTANT)
    Q_PROPERTY(int rowHeight READ rowHeight CONSTANT)

public:
    static inline const QString CLOSE_LIB = QStringLiteral("CLOSE_LIB");
    static constexpr int WIDTH = 500;
    static constexpr int MIN_HEIGHT = 200;
    static constexpr int ROW_HEIGHT = 85;
    static constexpr int HEADER_HEIGHT = 80;

    /// Where the callout goes, in layout units: the top-left corner of the whole callout (box and arrow),
    /// its width, the box's height, which side the arrow is on and where along the box it sits.
    struct Placement {
        double x = 0;
        double y = 0;
        double width = 0;
        double boxHeight = 0;
        bool below = false;
        double arrowX = 0;
    };
    /// Places a callout of `width` by `boxHeight` (plus `arrow`) for `anchor` on a screen of `screen`:
    /// its end (right) edge on the anchor's, else its start edge, kept on the screen; above the anchor
    /// ("before") when it fits there, else below it, else on the roomier side, shortened to fit. The
    /// arrow points at the anchor's centre.
    static Placement place(const QRectF& anchor, const QSizeF& screen, double width, double boxHeight,
                           const QSizeF& arrow);

    /// Lists the recordings of the folder at `documentsPath` at once; plays them through `output` (borrowed).
    LibCallout(platform::ISoundOutput& output, QString documentsPath, QObject* parent = nullptr);
    ~LibCallout() override;

    QString calloutTitle() const { return QStringLiteral("Recordings"); }
    ImageButton* closeButton() { return &_closeButton; }
    ImageButton* shareButton() { return &_shareButton; }
    ImageButton* deleteButton() { return &_deleteButton; }
    /// The rows as the view lists them.
    LibCalloutRows* rowModel() { return &_rowModel; }
    /// The number of recordings listed.
    int rowCount() const { return static_cast<int>(_fileNames.size()); }
    /// Row `index`, made now (its file's size and date read) if it was not yet; nullptr out of range.
    LibCalloutItemRenderer* row(int index);
    /// The recording of row `index` (made as row() makes it); nullptr out of range.
    FileWithDescription* file(int index);
    /// The rows made so far (the others have not been asked for since the folder was read).
    int madeRowCount() const { return _madeRows; }
    const QString& documentsPath() const { return _documentsPath; }

    /// Empties the listing and reads the folder again: every entry whose extension, lower-cased, is
    /// "mp3", in the order the folder lists them. The selection is cleared. Only the names are read.
    Q_INVOKABLE void refreshListing();
    int selectedIndex() const { return _selectedIndex; }
    bool hasSelection() const { return _selectedIndex >= 0; }
    /// Selects row `index` (-1 or an index out of range clears the selection).
    Q_INVOKABLE void selectRow(int index);
    FileWithDescription* selectedFile();

    TackPianoHomeView* homeView() const { return _homeView; }
    /// The home screen that opened the library; its library button is the callout's anchor.
    void setHomeView(TackPianoHomeView* view);

    double layoutScale() const { return _layoutScale; }
    /// Screen units per layout unit (the view sets it); the placement follows.
    void setLayoutScale(double scale);
    /// Places the callout again from the library button's place on the screen and the screen's size.
    Q_INVOKABLE void updatePlacement();
    double horizontalPosition() const { return _placement.x; }
    double verticalPosition() const { return _placement.y; }
    double calloutWidth() const { return _placement.width; }
    double boxHeight() const { return _placement.boxHeight; }
    bool arrowPointsUp() const { return _placement.below; }
    double arrowX() const { return _placement.arrowX; }
    int arrowWidth() const;
    int arrowHeight() const;
    int headerHeight() const { return HEADER_HEIGHT; }
    int rowHeight() const { return ROW_HEIGHT; }
    /// The box's height for the present listing: the header and one row per entry (one for the empty
    /// message), at least MIN_HEIGHT.
    double wantedBoxHeight() const;

    QString accessibleTitle() const override { return calloutTitle(); }
    QString accessibleDescription() const override;
    void escape() override { _closeButton.activate(); }

signals:
    void fileListingChanged();
    void selectedIndexChanged();
    void placementChanged();

private:
    void onShareClicked();
    void onDeleteClicked();
    void clearRows();
    void stopAll();

    platform::ISoundOutput& _output;
    QString _documentsPath;
    ImageButton _closeButton{QStringLiteral("Close the recordings")};
    ImageButton _shareButton{QStringLiteral("Share the selected recording")};
    ImageButton _deleteButton{QStringLiteral("Delete the selected recording")};
    // The listed files' names, in the folder's order, and their rows (nullptr until made).
    QStringList _fileNames;
    std::vector<LibCalloutItemRenderer*> _rows;
    int _madeRows = 0;
    LibCalloutRows _rowModel{[this](int index) { return row(index); }};
    int _selectedIndex = -1;
    QPointer<TackPianoHomeView> _homeView;
    double _layoutScale = 1;
    Placement _placement;
    bool _shown = false;
};

} // namespace app
