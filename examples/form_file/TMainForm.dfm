object MainForm: TMainForm
  Left = 240
  Top = 160
  BorderStyle = bsNone
  Caption = 'A window from a form file'
  ClientHeight = 160
  ClientWidth = 300
  Color = clBtnFace
  PixelsPerInch = 96
  TextHeight = 13
  object Bevel1: TBevel
    Left = 8
    Top = 28
    Width = 284
    Height = 124
    Shape = bsFrame
  end
  object SysMenuButton: TMorphBitButton
    Left = 4
    Top = 4
    Width = 25
    Height = 18
    ControlMenu = ControlMenu1
    Kind = bkSysMenu
  end
  object MinButton: TMorphBitButton
    Left = 219
    Top = 4
    Width = 25
    Height = 18
    Kind = bkMinButton
  end
  object MaxButton: TMorphBitButton
    Left = 246
    Top = 4
    Width = 25
    Height = 18
    Kind = bkMaxButton
  end
  object CloseButton: TMorphBitButton
    Left = 273
    Top = 4
    Width = 25
    Height = 18
    Kind = bkClose
  end
  object ControlMenu1: TControlMenu
    InputMenu = PopupMenu1
  end
  object PopupMenu1: TPopupMenu
    object N1: TMenuItem
      Caption = '-'
    end
    object About1: TMenuItem
      Caption = '&About'
    end
  end
end
