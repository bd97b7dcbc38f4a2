; The Windows installer: puts the screen saver that fits the machine into the system directory,
; where the screen-saver settings list it, enters it among the installed programs and, when asked,
; makes it the current screen saver. Its uninstaller takes all of that back.
;
;   makensis -DVERSION=1.3.0 -DFILES=DIR -DOUTFILE=setup.exe vortigrid.nsi
; DIR holds x64\vortigrid.scr, x86\vortigrid.scr, LICENSE.txt and the wizard's pictures wizard.bmp
; and header.bmp (from this folder, made by scripts/make-pictures). scripts/package passes the
; CMake project version, so that the entry among the installed programs names the same one, and
; stages every file with the commit's time, which the installer keeps: the same commit gives the
; same installer.
;
; A Unicode installer, for the NT family only; the Windows 9x family takes the zip.
;
; Silent use: setup.exe /S [/CURRENT]   and   uninstall.exe /S
; /CURRENT makes Vortigrid the current screen saver in a silent install; the wizard asks on its
; components page instead.

Unicode true
!ifndef VERSION | FILES | OUTFILE
  !error "give -DVERSION, -DFILES and -DOUTFILE (scripts/package does)"
!endif

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include FileFunc.nsh
!include Sections.nsh
!include WinVer.nsh

!define PRODUCT "Vortigrid"
!define PUBLISHER "The Vortigrid developers"
!define SAVER_FILE "vortigrid.scr"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vortigrid"
; Per user, like the choice it keeps: the screen saver that was current before this one.
!define OWN_KEY "Software\Vortigrid"
!define PREVIOUS_VALUE "PreviousScreenSaver"
!define DESKTOP_KEY "Control Panel\Desktop"
!define CURRENT_VALUE "SCRNSAVE.EXE"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; The system directory and the machine's list of installed programs both need an administrator.
RequestExecutionLevel admin
SetCompressor /SOLID lzma
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "MIT License, ${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} screen saver setup"

Var Saver  ; the installed screen saver's full path, as the settings name it

; The lattice, drawn by the saver itself (scripts/make-pictures): the icon of the installer and of
; the saver's entry, the welcome and finish pages' side picture, the other pages' header.
; makensis works in this folder.
!define MUI_ICON "../../win32/resources/vortigrid.ico"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${FILES}\wizard.bmp"
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_BITMAP "${FILES}\header.bmp"
!define MUI_HEADERIMAGE_RIGHT

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${FILES}\LICENSE.txt"
!define MUI_COMPONENTSPAGE_TEXT_TOP "Vortigrid goes into the system folder, where the screen saver settings list it."
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Open the screen saver settings"
!define MUI_FINISHPAGE_RUN_FUNCTION OpenSaverSettings
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishPageShow
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; A 32-bit installer on 64-bit Windows would otherwise land in the 32-bit views: SysWOW64, and
; the 32-bit half of the registry. The screen-saver settings of 64-bit Windows read neither.
; The registry view is the installer's own setting and holds everywhere once set; file-system
; redirection is the thread's, and the wizard runs its sections on a thread of its own, so every
; piece of code that touches the system folder turns it off and on again itself (SystemFolder).
!macro UseNativeViews
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  StrCpy $Saver "$SYSDIR\${SAVER_FILE}"
!macroend
!macro SystemFolder state
  ${If} ${RunningX64}
    ${${state}X64FSRedirection}
  ${EndIf}
!macroend

; IsCurrentSaver VAR: VAR := 1 when the current screen saver setting names the installed file,
; in its long or its short (8.3) form, else 0. The comparison ignores case, as Windows does.
!macro IsCurrentSaver result
  ReadRegStr $R0 HKCU "${DESKTOP_KEY}" "${CURRENT_VALUE}"
  GetFullPathName /SHORT $R1 $Saver
  StrCpy ${result} 0
  ${If} $R0 != ""
    ${If} $R0 == $Saver
    ${OrIf} $R0 == $R1
      StrCpy ${result} 1
    ${EndIf}
  ${EndIf}
!macroend

Section "Vortigrid screen saver" SecProgram
  SectionIn RO
  !insertmacro SystemFolder Disable
  SetOutPath $SYSDIR
  ${If} ${RunningX64}
    File "/oname=${SAVER_FILE}" "${FILES}\x64\${SAVER_FILE}"
  ${Else}
    File "/oname=${SAVER_FILE}" "${FILES}\x86\${SAVER_FILE}"
  ${EndIf}
  SetOutPath $INSTDIR
  File "${FILES}\LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ${GetSize} $SYSDIR "/M=${SAVER_FILE} /S=0K /G=0" $0 $1 $2
  ${GetSize} $INSTDIR "/S=0K" $3 $1 $2
  IntOp $0 $0 + $3
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$Saver,0"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  !insertmacro SystemFolder Enable
SectionEnd

Section "Set as screen saver" SecCurrent
  !insertmacro SystemFolder Disable
  !insertmacro IsCurrentSaver $0
  ; Installed again over itself: the choice to keep is the one kept the first time.
  ${If} $0 == 0
    ClearErrors
    ReadRegStr $1 HKCU "${DESKTOP_KEY}" "${CURRENT_VALUE}"
    ${If} ${Errors}
      DeleteRegValue HKCU "${OWN_KEY}" "${PREVIOUS_VALUE}"
    ${Else}
      WriteRegStr HKCU "${OWN_KEY}" "${PREVIOUS_VALUE}" $1
    ${EndIf}
  ${EndIf}
  WriteRegStr HKCU "${DESKTOP_KEY}" "${CURRENT_VALUE}" $Saver
  !insertmacro SystemFolder Enable
SectionEnd

; The finish page's offer starts ticked when Vortigrid was made the current screen saver, and
; unticked when the user chose not to: the settings open with Vortigrid chosen.
Function FinishPageShow
  ${IfNot} ${SectionIsSelected} ${SecCurrent}
    SendMessage $mui.FinishPage.Run ${BM_SETCHECK} ${BST_UNCHECKED} 0
  ${EndIf}
FunctionEnd

; The screen saver settings with Vortigrid chosen, as Windows itself opens them for a screen
; saver's "Install" command. It must be the system's own rundll32: on 64-bit Windows the 64-bit
; one, which finds the file in System32 and loads the 64-bit display settings; a 32-bit one would
; look in SysWOW64.
Function OpenSaverSettings
  !insertmacro SystemFolder Disable
  ; The rest of the line is the file name, spaces and all, so it is not quoted.
  Exec '"$SYSDIR\rundll32.exe" desk.cpl,InstallScreenSaver $Saver'
  !insertmacro SystemFolder Enable
FunctionEnd

Function .onInit
  ; A Unicode installer: the Windows 9x family cannot run it. Where it starts at all, it says
  ; what to take instead rather than fail on the way.
  ${IfNot} ${IsNT}
    MessageBox MB_OK|MB_ICONSTOP "This installer needs Windows NT, 2000, XP or later.$\r$\n$\r$\nFor Windows 95, 98 and Me take vortigrid-${VERSION}-windows.zip and copy x86\vortigrid.scr into the Windows folder or its SYSTEM folder." /SD IDOK
    Abort
  ${EndIf}
  !insertmacro UseNativeViews
  ${If} ${RunningX64}
    StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
  ${Else}
    StrCpy $INSTDIR "$PROGRAMFILES\${PRODUCT}"
  ${EndIf}
  ; A silent install changes the user's choice only when told to; the wizard offers it, ticked.
  ${If} ${Silent}
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/CURRENT" $1
    ${IfNot} ${Errors}
      !insertmacro SelectSection ${SecCurrent}
    ${Else}
      !insertmacro UnselectSection ${SecCurrent}
    ${EndIf}
  ${EndIf}
FunctionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "The screen saver, for this Windows (64-bit or 32-bit)."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecCurrent} "Make Vortigrid your current screen saver now. Uninstalling it puts back the one you use today, unless you have picked another one since."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function un.onInit
  !insertmacro UseNativeViews
FunctionEnd

Section "Uninstall"
  !insertmacro SystemFolder Disable
  ; The user's choice is put back only if it is still Vortigrid; one made since is theirs to keep.
  !insertmacro IsCurrentSaver $0
  ${If} $0 == 1
    ClearErrors
    ReadRegStr $1 HKCU "${OWN_KEY}" "${PREVIOUS_VALUE}"
    ${If} ${Errors}
      ; Nothing was current before, or Vortigrid was chosen by hand: a setting naming a removed
      ; file would only be a broken choice.
      DeleteRegValue HKCU "${DESKTOP_KEY}" "${CURRENT_VALUE}"
    ${Else}
      WriteRegStr HKCU "${DESKTOP_KEY}" "${CURRENT_VALUE}" $1
    ${EndIf}
  ${EndIf}
  DeleteRegKey HKCU "${OWN_KEY}"

  ; A saver running right now keeps its file open: then it goes at the next restart.
  Delete /REBOOTOK $Saver
  Delete "$INSTDIR\LICENSE.txt"
  ; This runs from a copy of the uninstaller in the temporary folder, started by the original,
  ; which may still be ending and holding its file: give it a few seconds to come free.
  StrCpy $1 0
  ${Do}
    Delete "$INSTDIR\uninstall.exe"
    ${IfNot} ${FileExists} "$INSTDIR\uninstall.exe"
    ${OrIf} $1 >= 50
      ${Break}
    ${EndIf}
    IntOp $1 $1 + 1
    Sleep 100
  ${Loop}
  Delete /REBOOTOK "$INSTDIR\uninstall.exe"
  RMDir /REBOOTOK "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  !insertmacro SystemFolder Enable
SectionEnd
