# Precompiled headers, one per kind of target, each built once and shared (REUSE_FROM).
#
# A header precompiled for one target was 187 MB; one for each of the forty-odd targets made
# the build folder 19 GB. Shared, it is used only where the compiler finds it valid: gcc
# refuses it when a macro the headers test is defined differently, and Qt's headers test
# QT_NO_KEYWORDS, QT_GUI_LIB and Qt's gates on text, QT_NO_CAST_FROM_ASCII and
# QT_NO_CAST_TO_ASCII (GoogleTest's, GTEST_HAS_PTHREAD). So a kind is a set of those macros: the
# program's engine code (Qt Core) and widget code (Qt Widgets) with the benchmarks, all behind
# the gates; the tests of each; and the other code of Tests/ without the gates (fixtures, fakes,
# picture programs: helpers_core and helpers_widgets). The build warns (with -Werror, fails) where a header is refused, since
# -Winvalid-pch is on.
#
#   tovlin_use_pch(target KIND)   KIND: core, widgets, tests_core, tests_widgets, helpers_core or
#                                 helpers_widgets

set(TOVLIN_PCH_CORE
    <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray>
    <QJsonDocument> <QJsonObject> <QList> <QLocale> <QMap> <QMetaObject> <QObject> <QPointer> <QProcess>
    <QRegularExpression> <QSet> <QString> <QStringList> <QThread> <QThreadPool> <QTimer> <QUrl> <QVariant>
    <algorithm> <atomic> <chrono> <functional> <memory> <mutex> <optional> <stop_token> <thread> <utility>
    <vector>)
set(TOVLIN_PCH_WIDGETS
    ${TOVLIN_PCH_CORE}
    <QAction> <QApplication> <QCheckBox> <QColor> <QEvent> <QFontMetricsF> <QFrame> <QHBoxLayout>
    <QHeaderView> <QLabel> <QMenu> <QPainter> <QPushButton> <QScrollBar> <QTableView> <QToolButton>
    <QTreeView> <QVBoxLayout> <QWidget>)
set(TOVLIN_PCH_TESTS <gtest/gtest.h> <gmock/gmock.h>)

if(TOVLIN_PCH)
  # The donors: a target of each kind that compiles nothing but the header.
  set(_pch_empty ${PROJECT_BINARY_DIR}/tovlin_pch_empty.cpp)
  file(WRITE ${_pch_empty} "// Only the precompiled header is built here.\n")
  function(_tovlin_pch_donor name headers)
    add_library(${name} OBJECT ${_pch_empty})
    target_link_libraries(${name} PRIVATE tovlin_common ${ARGN})
    target_precompile_headers(${name} PRIVATE ${headers})
  endfunction()
  _tovlin_pch_donor(tovlin_pch_core "${TOVLIN_PCH_CORE}" Qt6::Core)
  _tovlin_pch_donor(tovlin_pch_widgets "${TOVLIN_PCH_WIDGETS}" Qt6::Core Qt6::Gui Qt6::Widgets)
  set_target_properties(tovlin_pch_core tovlin_pch_widgets PROPERTIES TOVLIN_TEXT_GATES ON)
  _tovlin_pch_donor(tovlin_pch_helpers_core "${TOVLIN_PCH_CORE}" Qt6::Core)
  _tovlin_pch_donor(tovlin_pch_helpers_widgets "${TOVLIN_PCH_WIDGETS}" Qt6::Core Qt6::Gui Qt6::Widgets)
  if(TOVLIN_TESTS)
    _tovlin_pch_donor(tovlin_pch_tests_core "${TOVLIN_PCH_CORE};${TOVLIN_PCH_TESTS}" Qt6::Core GTest::gtest
                      GTest::gmock)
    _tovlin_pch_donor(tovlin_pch_tests_widgets "${TOVLIN_PCH_WIDGETS};${TOVLIN_PCH_TESTS}" Qt6::Core Qt6::Gui
                      Qt6::Widgets GTest::gtest GTest::gmock)
  endif()
endif()

function(tovlin_use_pch target kind)
  if(TOVLIN_PCH)
    target_precompile_headers(${target} REUSE_FROM tovlin_pch_${kind})
  endif()
endfunction()

# Every compiled target of the tree below `dir`, into `out`.
function(_tovlin_targets_below dir out)
  set(found ${${out}})
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    _tovlin_targets_below(${subdirectory} found)
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# What a target compiles against: what it links, and what those pass on to their users
# (private links and link-only entries carry no defines), into `out`.
function(_tovlin_usage_closure target property out)
  set(seen ${${out}})
  get_target_property(libs ${target} ${property})
  foreach(lib IN LISTS libs)
    if(NOT lib OR lib MATCHES "^\\$<LINK_ONLY:" OR lib MATCHES "-NOTFOUND$" OR lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    if(TARGET ${lib})
      _tovlin_usage_closure(${lib} INTERFACE_LINK_LIBRARIES seen)
    endif()
  endforeach()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Gives every target of the tree the precompiled header of its kind, read off what it links
# (Qt Widgets, GoogleTest). Called once every target exists.
function(tovlin_apply_pch)
  if(NOT TOVLIN_PCH)
    return()
  endif()
  set(targets "")
  _tovlin_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    if(target MATCHES "^tovlin_pch_")
      continue()
    endif()
    set(closure "")
    _tovlin_usage_closure(${target} LINK_LIBRARIES closure)
    if("Qt6::Widgets" IN_LIST closure OR "Qt::Widgets" IN_LIST closure)
      set(kind widgets)
    else()
      set(kind core)
    endif()
    get_target_property(gated ${target} TOVLIN_TEXT_GATES)
    if("GTest::gtest" IN_LIST closure OR "GTest::GTest" IN_LIST closure)
      set(kind tests_${kind})
    elseif(NOT gated)
      set(kind helpers_${kind})
    endif()
    tovlin_use_pch(${target} ${kind})
  endforeach()
endfunction()
