# Checks an installed Windows build with dumpbin: the program is a GUI-subsystem executable, and
# every DLL it imports is either Windows' own or beside it in the installed folder.
# Usage: check-windows-install.ps1 -Bin <installed folder, the program in it>   (on a Windows machine with MSVC)
param([Parameter(Mandatory)][string]$Bin)
$ErrorActionPreference = 'Stop'

$vswhere = Join-Path ${env:ProgramFiles(x86)} 'Microsoft Visual Studio\Installer\vswhere.exe'
$dumpbin = & $vswhere -latest -products * -find 'VC\Tools\MSVC\*\bin\Hostx64\x64\dumpbin.exe' |
    Select-Object -First 1
if (-not $dumpbin) { throw 'dumpbin not found' }
$exe = Join-Path $Bin 'spinning-triangle.exe'
if (-not (Test-Path $exe)) { throw "$exe is missing" }

$failures = 0
$headers = & $dumpbin /nologo /headers $exe
if ($headers -match 'subsystem \(Windows GUI\)') {
    Write-Output 'ok: subsystem Windows GUI'
} else {
    Write-Output 'FAIL: the program is not a Windows GUI-subsystem executable'
    $failures++
}

# Every binary in the folder, the program and its DLLs, must find what it imports.
$system = Join-Path $env:SystemRoot 'System32'
foreach ($binary in Get-ChildItem $Bin -Include '*.exe', '*.dll' -Recurse) {
    $dependents = & $dumpbin /nologo /dependents $binary.FullName |
        Where-Object { $_ -match '^\s+\S+\.dll\s*$' } | ForEach-Object { $_.Trim() }
    foreach ($dll in $dependents) {
        if (Test-Path (Join-Path $Bin $dll)) {
            Write-Output "ok: $($binary.Name) imports $dll, which is beside it"
        } elseif ($dll -match '^(api|ext)-ms-' -or (Test-Path (Join-Path $system $dll))) {
            Write-Output "ok: $($binary.Name) imports $dll, which Windows has"
        } else {
            Write-Output "FAIL: $($binary.Name) imports $dll, which is neither Windows' nor in $Bin"
            $failures++
        }
    }
}
if ($failures -ne 0) { exit 1 }
Write-Output 'the installed program is a GUI program with everything it imports'
