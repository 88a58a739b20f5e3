-- Every repayment number ever given, kept after a reversal so that no number is given
-- twice, and what each repayment paid on each line, so that its reversal gives back exactly
-- that. Repayments stored before keep only their line ids in x_hkb.bz.
if object_id('x_hkdh') is null create table x_hkdh (
  iid int identity(1,1) primary key,
  zddh nvarchar(30) not null
);
if not exists (select * from sys.indexes where name = 'ux_x_hkdh_zddh') create unique index ux_x_hkdh_zddh on x_hkdh (zddh);
if object_id('x_hkmx') is null create table x_hkmx (
  iid int identity(1,1) primary key,
  zddh nvarchar(30) not null,
  mxid integer not null,
  je float(53)
);
if not exists (select * from sys.indexes where name = 'ix_x_hkmx_zddh') create index ix_x_hkmx_zddh on x_hkmx (zddh);
delete from schema_version;
insert into schema_version (version) values (3);
